#include "platform/FileWork.h"

namespace pbk {

QThreadPool& fileWorkers() {
    // Never destroyed: destroying a pool waits for its threads, and one may be stuck in a frozen share
    // until the process ends. A pool large enough that a few stuck calls leave room for the work behind
    // them; idle threads end after a while.
    static QThreadPool* const pool = [] {
        auto* workers = new QThreadPool;
        workers->setMaxThreadCount(32);
        workers->setExpiryTimeout(30000);
        return workers;
    }();
    return *pool;
}

} // namespace pbk
