#include "platform/LocalTimes.h"

#include <algorithm>

namespace pbk {

LocalTimes::LocalTimes() {
    ::tzset();
}

namespace {

// A file system may hold a time far beyond any date (tmpfs takes 2^62 seconds), whose milliseconds would
// not fit: the seconds are clamped to the years 1 to 9999 before they are multiplied. The range starts a
// day into the year 1, so that no time zone turns it into a local time before it.
struct timespec clamped(const struct timespec& time) {
    constexpr qint64 kFirstSecond = -62135510400; // 0001-01-02 00:00:00 UTC
    constexpr qint64 kLastSecond = 253402300799;  // 9999-12-31 23:59:59 UTC
    const qint64 seconds = std::clamp<qint64>(time.tv_sec, kFirstSecond, kLastSecond);
    return {time_t(seconds), seconds == qint64(time.tv_sec) ? time.tv_nsec : 0};
}

} // namespace

QDateTime LocalTimes::at(const struct timespec& given) const {
    const struct timespec time = clamped(given);
    // localtime_r, unlike localtime, takes the time zone as tzset() last found it.
    struct tm local {};
    const time_t seconds = time.tv_sec;
    if (!::localtime_r(&seconds, &local))
        return QDateTime::fromMSecsSinceEpoch(msecs(time));
    return QDateTime::fromMSecsSinceEpoch(msecs(time), Qt::OffsetFromUTC, int(local.tm_gmtoff));
}

qint64 LocalTimes::msecs(const struct timespec& given) {
    const struct timespec time = clamped(given);
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

qint64 LocalTimes::startOfDay(const QDateTime& moment) const {
    // The moment less its time of day, at its own offset from UTC, is the day's start unless the offset
    // changed since midnight: then it is not 00:00 of that day, or not the first moment of it.
    const QDate day = moment.date();
    const qint64 start = moment.toMSecsSinceEpoch() - moment.time().msecsSinceStartOfDay();
    if (start % 1000 == 0) {
        const time_t seconds = time_t(start / 1000);
        const time_t before = seconds - 1;
        struct tm local {};
        struct tm previous {};
        if (::localtime_r(&seconds, &local) && ::localtime_r(&before, &previous) && local.tm_hour == 0 &&
            local.tm_min == 0 && local.tm_sec == 0 &&
            QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) == day &&
            QDate(previous.tm_year + 1900, previous.tm_mon + 1, previous.tm_mday) < day)
            return start;
    }
    return day.startOfDay().toMSecsSinceEpoch();
}

} // namespace pbk
