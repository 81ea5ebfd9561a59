#pragma once

#include "platform/AbandonPoint.h"
#include "platform/FileWork.h"
#include "windows/WindowMessages.h"

#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace pbk {

// One piece of file work that a window waits for within a bound of its own, kept on the windows' steady
// clock by a timer, never by blocking: the work runs on a file worker and takes its AbandonPoint just
// before it writes. The window hears exactly one of:
// - done(outcome): the work ended within the bound;
// - abandoned(): the bound passed before the work began to write, and now it never will (work that only
//   reads never begins to write, so its bound always ends here; what it finds later is not heard);
// - overdue(), and later done(outcome) whenever the work ends: the bound passed after it began to write.
// Each report waits while one of the window's boxes is open (see WindowMessages). It goes once it has said
// its last; going early, it abandons a write that has not begun.
template <typename Outcome> class BoundedWork : public QObject {
public:
    struct Reports {
        std::function<void(const Outcome&)> done;
        std::function<void()> abandoned;
        std::function<void()> overdue;
    };

    // Starts work(AbandonPoint&) on a file worker. The worker holds the point and what work holds, never
    // this object, so that a worker stuck in a frozen share holds up nothing here.
    template <typename Work>
    BoundedWork(QObject* parent, WindowMessages& messages, std::chrono::milliseconds bound, Work work,
                Reports reports)
        : QObject(parent)
        , m_messages(messages)
        , m_reports(std::move(reports)) {
        m_deadline.setSingleShot(true);
        m_deadline.setTimerType(Qt::PreciseTimer);
        connect(&m_deadline, &QTimer::timeout, this, [this] { boundPassed(); });
        connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] { finished(); });
        m_watcher.setFuture(runFileWork([point = m_point, work = std::move(work)] { return work(*point); }));
        m_deadline.start(bound);
    }
    ~BoundedWork() override { m_point->abandon(); }
    BoundedWork(const BoundedWork&) = delete;
    BoundedWork& operator=(const BoundedWork&) = delete;

    // The bound has passed after the work began to write: its outcome is still to come.
    bool isOverdue() const { return m_stage == Stage::Overdue; }

    // For a window that closes: true when the work is over or is abandoned now, unheard; false when it has
    // begun to write, and goes on to say its outcome, and only that.
    bool abandonNow() {
        if (m_stage == Stage::Over)
            return true;
        if (!m_point->abandon()) {
            m_deadline.stop();
            return false;
        }
        end();
        return true;
    }

private:
    enum class Stage { Waiting, Overdue, Over };

    void boundPassed() {
        // It ended just now: its outcome is on its way.
        if (m_watcher.future().isFinished())
            return;
        if (m_point->abandon()) {
            end();
            m_messages.whenFree(m_reports.abandoned);
            return;
        }
        m_stage = Stage::Overdue;
        m_messages.whenFree(m_reports.overdue);
    }

    void finished() {
        if (m_stage == Stage::Over)
            return;
        end();
        // The report may run after this has gone: it holds its own copies.
        m_messages.whenFree([done = m_reports.done, outcome = m_watcher.result()] { done(outcome); });
    }

    void end() {
        m_stage = Stage::Over;
        m_deadline.stop();
        deleteLater();
    }

    std::shared_ptr<AbandonPoint> m_point = std::make_shared<AbandonPoint>();
    WindowMessages& m_messages;
    Reports m_reports;
    QTimer m_deadline;
    QFutureWatcher<Outcome> m_watcher;
    Stage m_stage = Stage::Waiting;
};

} // namespace pbk
