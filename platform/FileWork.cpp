#include "platform/FileWork.h"

#include <atomic>
#include <pthread.h>

namespace pbk {

namespace {

// The pool of this process; a child forked from it starts without one (see fileWorkers()).
std::atomic<QThreadPool*> g_workers{nullptr};

void forgetWorkersInChild() {
    // The child has none of the parent's threads: a pool that counted them would hand work to threads
    // that do not exist. The parent's pool is left as it is, never used again.
    g_workers.store(nullptr);
}

} // namespace

QThreadPool& fileWorkers() {
    static const bool watchingForks = [] {
        return ::pthread_atfork(nullptr, nullptr, forgetWorkersInChild) == 0;
    }();
    (void)watchingForks;
    if (QThreadPool* workers = g_workers.load())
        return *workers;
    // Never destroyed: destroying a pool waits for its threads, and one may be stuck in a frozen share
    // until the process ends. A pool large enough that a few stuck calls leave room for the work behind
    // them; idle threads end after a while.
    auto* made = new QThreadPool;
    made->setMaxThreadCount(32);
    made->setExpiryTimeout(30000);
    QThreadPool* expected = nullptr;
    if (!g_workers.compare_exchange_strong(expected, made)) {
        delete made;
        return *expected;
    }
    return *made;
}

} // namespace pbk
