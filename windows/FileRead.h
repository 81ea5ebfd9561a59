#pragma once

#include "platform/FileWork.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <utility>

namespace pbk {

// A window's read of its file on a file worker: the answer comes back to the window's thread, and never
// after the window has gone (the watcher is the window's child) or has started another read.
template <typename Result> class FileRead {
public:
    explicit FileRead(QObject* window)
        : m_window(window) {}

    // Runs work() on a file worker and done(result) on the window's thread once it has answered. A read
    // still out is dropped first. work must hold its own copies of what it uses, never the window: a
    // worker stuck in a frozen share may outlive it.
    template <typename Work, typename Done> void start(Work&& work, Done&& done) {
        drop();
        auto* watcher = new QFutureWatcher<Result>(m_window);
        m_watcher = watcher;
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                         [this, watcher, done = std::forward<Done>(done)] {
                             m_watcher.clear();
                             watcher->deleteLater();
                             done(watcher->result());
                         });
        watcher->setFuture(runFileWork(std::forward<Work>(work)));
    }

    // True from start() until the answer has been handed over.
    bool running() const { return !m_watcher.isNull(); }

    // Drops the read that is out: its answer never comes.
    void drop() { delete m_watcher.data(); }

private:
    QObject* m_window;
    QPointer<QFutureWatcher<Result>> m_watcher;
};

} // namespace pbk
