#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace pbk {

// Month names are English abbreviations (Jan to Dec) whatever the user's locale, so that texts written
// on one workstation read back on every other.

QString formatStamp(const QDateTime& moment);     // "dd-mmm-yy hh:mm", always 15 characters
QString formatDate(const QDate& date);            // "dd-mmm-yy"
QString formatDayMonth(const QDate& date);        // "dd-mmm"
QString formatTime(const QTime& time);            // "hh:mm"
QString formatTimeWithSeconds(const QTime& time); // "hh:mm:ss"
// The system's long date format, a blank, then "h:mm AM" or "h:mm PM".
QString formatLongDateTime(const QDateTime& moment);

// Reads "dd-mmm-yy" (the first nine characters of a stamp) back as a date. Stamps are file times, so a
// two-digit year is the latest year that is not more than one year after today's: in 2026, "70" is 1970
// and "27" is 2027.
std::optional<QDate> readDate(QStringView text, const QDate& today);

// Calendar days from date to today, by date alone; negative for a date in the future.
qint64 calendarDaysTo(const QDate& date, const QDate& today);

} // namespace pbk
