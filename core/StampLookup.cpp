#include "core/StampLookup.h"

#include "core/FileStamp.h"

#include <QMetaObject>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace pbk {

struct ThreadedStampLookup::Shared {
    struct Request {
        QString todayFile;
        QString feedbackFile;
        std::function<void(const WatchedStamps&)> answered;
    };

    StampOf stampOf;
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Request> request;
    bool stopping = false;
    // Cleared, under the mutex, before the lookup's receiver goes: an answer is posted only while it lives.
    QObject* receiver = nullptr;

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || request; });
            if (stopping)
                return;
            Request taken = std::move(*request);
            request.reset();
            lock.unlock();
            WatchedStamps stamps;
            stamps.news = stampOf(taken.todayFile);
            if (!taken.feedbackFile.isEmpty())
                stamps.feedback = stampOf(taken.feedbackFile);
            lock.lock();
            if (receiver)
                QMetaObject::invokeMethod(
                    receiver, [answered = std::move(taken.answered), stamps] { answered(stamps); },
                    Qt::QueuedConnection);
        }
    }
};

ThreadedStampLookup::ThreadedStampLookup(StampOf stampOf)
    : m_shared(std::make_shared<Shared>())
    , m_receiver(std::make_unique<QObject>()) {
    m_shared->stampOf = stampOf ? std::move(stampOf) : StampOf(&fileStamp);
    m_shared->receiver = m_receiver.get();
    // The thread holds the shared state itself, so that one left waiting on a file server past the
    // lookup's end touches nothing that has gone.
    std::thread([shared = m_shared] { shared->run(); }).detach();
}

ThreadedStampLookup::~ThreadedStampLookup() {
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
        m_shared->receiver = nullptr;
    }
    m_shared->wake.notify_one();
}

void ThreadedStampLookup::look(const QString& todayFile, const QString& feedbackFile,
                               std::function<void(const WatchedStamps&)> answered) {
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->request = Shared::Request{todayFile, feedbackFile, std::move(answered)};
    }
    m_shared->wake.notify_one();
}

} // namespace pbk
