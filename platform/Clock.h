#pragma once

#include <QDateTime>

namespace pbk {

// The current date and time.
class Clock {
public:
    virtual ~Clock() = default;
    // Now, in local time.
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace pbk
