#include "core/UpdateWatch.h"

#include "platform/DateFormat.h"

#include <QScopedValueRollback>

using namespace Qt::StringLiterals;

namespace pbk {

QString clockCaption(const QDateTime& now) {
    return u"Pelbrook "_s + formatDayMonth(now.date()) + u'/' + formatTime(now.time());
}

void UpdateWatch::tick(const WatchedFiles& files, UpdateAlerts& alerts) {
    ++m_scanTicks;
    // A count of minutes converts exactly; a period that is not a whole positive number is never reached.
    if (static_cast<double>(m_scanTicks) != files.scanPeriod)
        return;
    m_scanTicks = 0;
    // The timer keeps ticking while an alert is open; a scan due then is skipped so alerts never stack
    // and the stamp the open alert is about to store is not announced a second time.
    if (m_scanning || m_looking)
        return;
    m_looking = true;
    m_lookup.look(files.todayFile, files.administrator ? files.feedbackFile : QString(),
                  [this, files, &alerts](const WatchedStamps& stamps) {
                      m_looking = false;
                      const QScopedValueRollback<bool> scanning(m_scanning, true);
                      scan(files, stamps, alerts);
                  });
}

void UpdateWatch::scan(const WatchedFiles& files, const WatchedStamps& stamps, UpdateAlerts& alerts) {
    // A stamp that cannot be read (file missing, drive away) is no news: nothing is announced and the
    // stored stamp stays, so the watch carries on once the file is back.
    const QString& news = stamps.news;
    if (!m_latestNewsStamp.isEmpty() && !news.isEmpty() && news != m_latestNewsStamp) {
        alerts.beep();
        alerts.alert(u"Today's News has been updated - refer to the Pelbrook"_s);
        m_latestNewsStamp = news;
        alerts.newsAnnounced(news);
    }

    if (!files.administrator)
        return;
    const QString& feedback = stamps.feedback;
    if (feedback.isEmpty())
        return;
    if (!m_feedbackStamp.isEmpty() && feedback != m_feedbackStamp)
        alerts.alert(u"The User Feedback file has been updated"_s);
    m_feedbackStamp = feedback;
}

} // namespace pbk
