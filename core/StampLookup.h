#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace pbk {

// The stamps an update watch's scan found; a stamp is empty when it could not be read, and the feedback
// stamp is empty when the feedback file was not looked at.
struct WatchedStamps {
    QString news;
    QString feedback;
};

// Looks up the watched files' stamps for the update watch.
class StampLookup {
public:
    virtual ~StampLookup() = default;
    // Looks at the news file's stamp and, when feedbackFile is not empty, at the feedback file's; calls
    // answered on the user-interface thread with what it found, once, unless the lookup ends first.
    virtual void look(const QString& todayFile, const QString& feedbackFile,
                      std::function<void(const WatchedStamps&)> answered) = 0;
};

// Looks on a worker thread of its own, so that a share that does not answer never holds up the windows;
// the answer is posted back to the thread that made the lookup. One look at a time: the watch asks again
// only after the answer (see UpdateWatch). stampOf reads one file's stamp (fileStamp() by default).
class ThreadedStampLookup final : public StampLookup {
public:
    using StampOf = std::function<QString(const QString&)>;
    explicit ThreadedStampLookup(StampOf stampOf = {});
    // Ends the worker; a worker still waiting on a file server is left to finish alone, and its answer
    // is dropped.
    ~ThreadedStampLookup() override;
    ThreadedStampLookup(const ThreadedStampLookup&) = delete;
    ThreadedStampLookup& operator=(const ThreadedStampLookup&) = delete;

    void look(const QString& todayFile, const QString& feedbackFile,
              std::function<void(const WatchedStamps&)> answered) override;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    // Where answers are delivered: an object of the thread that made the lookup.
    std::unique_ptr<QObject> m_receiver;
};

} // namespace pbk
