#pragma once

#include <QDateTime>

#include <ctime>

namespace pbk {

// File times as local dates and times. The time zone is looked up once, when the converter is made: the
// C library would otherwise look at the time-zone file again for every conversion, a call per file in a
// list of thousands. A command makes one and converts every time of its list with it.
class LocalTimes {
public:
    LocalTimes();
    // The local date and time, carrying the offset from UTC that held at that moment.
    QDateTime at(const struct timespec& time) const;
    // Milliseconds since the epoch, which compare without any time-zone work. Both take a time outside the
    // years 1 to 9999 as the nearest end of that range.
    static qint64 msecs(const struct timespec& time);
    // The moment the local day of `moment` began, in milliseconds since the epoch: 00:00 of that day, or
    // its first moment where the day has no midnight (as QDate::startOfDay() has it).
    qint64 startOfDay(const QDateTime& moment) const;
};

} // namespace pbk
