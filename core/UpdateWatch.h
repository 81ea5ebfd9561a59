#pragma once

#include "core/StampLookup.h"

#include <QDateTime>
#include <QString>

namespace pbk {

// The main window's caption: "Pelbrook dd-mmm/hh:mm".
QString clockCaption(const QDateTime& now);

// What the update watch looks at. Read afresh at every tick: the main window exists before the
// configuration is loaded.
struct WatchedFiles {
    // Minutes between scans; a value the tick count never equals (0, negative, fractional) means never.
    double scanPeriod = 0;
    QString todayFile;
    QString feedbackFile;
    // Only an administrator's scans look at the feedback file.
    bool administrator = false;
};

// Where the update watch reports what it found.
class UpdateAlerts {
public:
    virtual ~UpdateAlerts() = default;
    // Sounds the system beep.
    virtual void beep() = 0;
    // Shows text in a message box and returns once the user has dismissed it; ticks may arrive meanwhile.
    virtual void alert(const QString& text) = 0;
    // The Today's News stamp just announced and stored, for the latest-news line.
    virtual void newsAnnounced(const QString& stamp) = 0;
};

// The update watch, driven by a once-a-minute tick: every scanPeriod ticks it compares the Today's News
// stamp with the one last announced and, for an administrator, the feedback file's stamp with the one last
// seen, and announces each change once. The stamps are looked up by the lookup (off the user-interface
// thread, where it is threaded); the comparing and announcing happen when its answer arrives.
class UpdateWatch {
public:
    // latestNewsStamp is the program's shared stamp of the Today's News file as last announced; the watch
    // reads it at each scan and replaces it once a change has been announced.
    UpdateWatch(QString& latestNewsStamp, StampLookup& lookup)
        : m_latestNewsStamp(latestNewsStamp)
        , m_lookup(lookup) {}

    // alerts must outlive the watch's answers, as the main window that is both does.
    void tick(const WatchedFiles& files, UpdateAlerts& alerts);

    // The feedback file's stamp as the last administrator's scan saw it; empty before the first.
    QString feedbackStamp() const { return m_feedbackStamp; }

private:
    void scan(const WatchedFiles& files, const WatchedStamps& stamps, UpdateAlerts& alerts);

    QString& m_latestNewsStamp;
    StampLookup& m_lookup;
    qint64 m_scanTicks = 0;
    QString m_feedbackStamp;
    // True while a scan runs, which includes the time its message boxes are open.
    bool m_scanning = false;
    // True from asking the lookup until its answer: a scan due meanwhile (a share that hangs) is passed
    // over rather than queued behind it.
    bool m_looking = false;
};

} // namespace pbk
