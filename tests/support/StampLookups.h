#pragma once

// The update watch's lookups for the tests: the real worker with a file layer that hangs until the test
// lets it go (a share whose server stopped answering), and the real worker counting its answers.

#include "core/FileStamp.h"
#include "core/StampLookup.h"

#include <QSemaphore>

#include <atomic>
#include <memory>

namespace pbk::test {

// Stamps read as fileStamp() reads them, each look held until release(); calls counts the files looked at.
class HangingStamps {
public:
    HangingStamps() = default;
    ~HangingStamps() { release(); }
    HangingStamps(const HangingStamps&) = delete;
    HangingStamps& operator=(const HangingStamps&) = delete;

    ThreadedStampLookup::StampOf stampOf() const {
        return [state = m_state](const QString& path) {
            ++state->calls;
            state->gate.acquire();
            state->gate.release();
            return fileStamp(path);
        };
    }
    // From now on every look answers at once.
    void release() {
        if (!m_state->released.exchange(true))
            m_state->gate.release();
    }
    int calls() const { return m_state->calls; }

private:
    struct State {
        QSemaphore gate;
        std::atomic<int> calls = 0;
        std::atomic<bool> released = false;
    };
    // Shared with the worker, which may still be inside a look when the test ends.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The real lookup; answers counts the answers it has delivered, once their receiver has run.
class CountedLookup final : public StampLookup {
public:
    explicit CountedLookup(int& answers)
        : m_answers(answers) {}
    void look(const QString& todayFile, const QString& feedbackFile,
              std::function<void(const WatchedStamps&)> answered) override {
        m_lookup.look(todayFile, feedbackFile,
                      [this, answered = std::move(answered)](const WatchedStamps& stamps) {
                          answered(stamps);
                          ++m_answers;
                      });
    }

private:
    int& m_answers;
    ThreadedStampLookup m_lookup;
};

} // namespace pbk::test
