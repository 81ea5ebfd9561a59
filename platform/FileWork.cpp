#include "platform/FileWork.h"

#include <unistd.h>

namespace pbk {

namespace {

QThreadPool* startWorkers() {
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
    static QThreadPool* pool = startWorkers();
    // A child forked from a process with file workers has none of their threads, only the pool's idea of
    // them, which would hand its work to threads that do not run: it starts a pool of its own. (Its first
    // call comes from its one thread, before any worker of its own exists.)
    static pid_t owner = ::getpid();
    if (const pid_t self = ::getpid(); self != owner) {
        pool = startWorkers();
        owner = self;
    }
    return *pool;
}

} // namespace pbk
