#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrentRun>

#include <utility>

namespace pbk {

// Where file-system work runs: a pool of threads of its own, never the windows' thread (WindowThread.h).
// A window starts its work here and takes the results through a QFutureWatcher that it owns, so that
// results reach it on its own thread and stop reaching it once it has gone. Work that reports as it goes
// takes a QPromise<T>& first: addResult() for each batch, isCanceled() checked between calls, so that a
// closed window's work stops at its next call. A worker stuck in a call into a frozen share holds only
// itself: the pool starts another thread for the next work, and nothing ever waits for the pool, so a
// stuck worker never holds up a window or the program's exit.

// The file workers.
QThreadPool& fileWorkers();

// Runs work(args...) on a file worker; the future of its result (or of the results it reports).
template <typename Work, typename... Args> auto runFileWork(Work&& work, Args&&... args) {
    return QtConcurrent::run(&fileWorkers(), std::forward<Work>(work), std::forward<Args>(args)...);
}

} // namespace pbk
