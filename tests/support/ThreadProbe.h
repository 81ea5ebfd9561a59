#pragma once

// A probe of the thread that runs the windows: a timer every 10 ms on the thread that starts it, which
// counts its ticks and notes the longest gap between two, less the period. A thread that keeps answering
// keeps it ticking; one held in a call shows as a gap as long as the call. The tests ask whether it kept
// ticking; the benchmark reads the longest gap.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace pbk::test {

class ThreadProbe : public QObject {
public:
    static constexpr int kPeriodMs = 10;

    ThreadProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kPeriodMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }

    // Starts afresh: no ticks, no gap, the clock from now.
    void start() {
        m_clock.start();
        m_lastNs = 0;
        m_longestNs = 0;
        m_ticks = 0;
        m_timer.start();
    }
    void stop() {
        m_longestNs = std::max(m_longestNs, m_clock.nsecsElapsed() - m_lastNs);
        m_timer.stop();
    }

    qint64 ticks() const { return m_ticks; }
    // Milliseconds since start().
    double elapsedMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    // The longest time the thread went without a tick, less the period, in milliseconds; the time since
    // the last tick counts too, so a thread held right now shows.
    double longestBlockMs() const {
        const qint64 running = m_timer.isActive() ? m_clock.nsecsElapsed() - m_lastNs : 0;
        return std::max(0.0, double(std::max(m_longestNs, running)) / 1e6 - kPeriodMs);
    }

private:
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestNs = std::max(m_longestNs, now - m_lastNs);
        m_lastNs = now;
        ++m_ticks;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
    qint64 m_ticks = 0;
};

} // namespace pbk::test
