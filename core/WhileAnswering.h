#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace pbk {

// Work that may meet a share that has stopped answering, waited for only as long as its share answers. A
// share that answers may still be slow (a directory of thousands listed through a loaded server takes
// seconds); one that has stopped answering leaves a call waiting until the client's own time-out (10
// seconds and more per call) or, on a hard mount, for good. So a task is judged by its steps: one that
// has taken no step for the bound gets a status look-up of its path on another thread, and only when
// that has not answered within the bound either does the task count as not answering.

// What a task tells its watcher, from its own thread.
class TaskProgress {
public:
    // One more step done: the share answered.
    void step();
    // From now on the task works on path, which the watcher looks at when the task stalls.
    void workOn(const QString& nativePath);

private:
    friend QList<bool> runWhileAnswering(const QList<std::function<void(TaskProgress&)>>& tasks,
                                         std::chrono::milliseconds bound);
    struct Watch;
    TaskProgress(std::shared_ptr<Watch> watch, qsizetype task)
        : m_watch(std::move(watch))
        , m_task(task) {}
    std::shared_ptr<Watch> m_watch;
    qsizetype m_task;
};

// Runs every task at once, each on a thread of its own, and returns once each has ended or counts as not
// answering: true for a task that ended. A task left running is never joined: it holds only what it
// captured (copies, never references into the caller) and its thread ends whenever its call returns, or
// with the process. So a task that does not answer is known at most twice the bound after its last step.
QList<bool> runWhileAnswering(const QList<std::function<void(TaskProgress&)>>& tasks,
                              std::chrono::milliseconds bound);

} // namespace pbk
