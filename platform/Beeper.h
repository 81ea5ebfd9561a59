#pragma once

namespace pbk {

// The system beep.
class Beeper {
public:
    virtual ~Beeper() = default;
    // Sounds the beep once.
    virtual void beep() = 0;
};

class QtBeeper final : public Beeper {
public:
    void beep() override;
};

} // namespace pbk
