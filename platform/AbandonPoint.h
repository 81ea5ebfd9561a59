#pragma once

#include <atomic>

namespace pbk {

// Where a write on a file worker and the window waiting for it settle whether the write happens, once the
// window may have stopped waiting: the worker takes the point just before its first byte (under the
// file's lock), the window abandons it when its wait is over, and whichever comes first decides. So a
// write the user was told had failed never lands later on its own, and one that has begun is never said
// to have failed before its outcome is known.
class AbandonPoint {
public:
    enum class State { Pending, Writing, Abandoned };

    // The worker, just before its first byte: true when it may write, false when it was abandoned.
    bool startWriting() { return settle(State::Writing); }
    // The window: true when the write will never begin, false when it has begun already.
    bool abandon() { return settle(State::Abandoned); }
    State state() const { return m_state.load(); }
    // Abandoned already: the worker need not even begin (the point still decides at the first byte).
    bool isAbandoned() const { return state() == State::Abandoned; }

private:
    bool settle(State to) {
        State expected = State::Pending;
        return m_state.compare_exchange_strong(expected, to) || expected == to;
    }

    std::atomic<State> m_state{State::Pending};
};

} // namespace pbk
