#include "platform/FileWork.h"

#include <atomic>
#include <pthread.h>

namespace pbk {

namespace {

std::atomic<QThreadPool*> g_workers{nullptr};

QThreadPool* makeWorkers() {
    auto* workers = new QThreadPool;
    workers->setMaxThreadCount(32);
    workers->setExpiryTimeout(30000);
    return workers;
}

} // namespace

QThreadPool& fileWorkers() {
    // Never destroyed: destroying a pool waits for its threads, and one may be stuck in a frozen share
    // until the process ends. A pool large enough that a few stuck calls leave room for the work behind
    // them; idle threads end after a while.
    //
    // A forked child has none of its parent's threads, while the parent's pool would count on its idle
    // ones: the child starts a pool of its own (and leaves the parent's alone, as it may hold a lock).
    static const bool forkHandled = [] {
        ::pthread_atfork(nullptr, nullptr, [] { g_workers.store(nullptr); });
        return true;
    }();
    (void)forkHandled;
    QThreadPool* workers = g_workers.load();
    if (!workers) {
        QThreadPool* made = makeWorkers();
        if (g_workers.compare_exchange_strong(workers, made))
            workers = made;
        else
            delete made;
    }
    return *workers;
}

} // namespace pbk
