// Fuzzes the stamp: its writing and its reading back. The input's first eight bytes pick a moment between
// the years 1 and 9999 (the range of the file times the program shows), the next two a "today" in the
// years 1900 to 2299, the rest is a text for the reader alone. Beyond not crashing:
// - a stamp is "dd-mmm-yy hh:mm", 15 characters, with the moment's local day, month, time and the last
//   two digits of its year;
// - its first nine characters read back as the moment's date when its year lies within the hundred years
//   that end a year after today's (file times: nothing is more than a year ahead); further off, as a date
//   of the same day and month within those years, or not at all;
// - whatever the reader takes from any text is a valid date within those hundred years.

#include "FuzzCheck.h"
#include "platform/DateFormat.h"

#include <QTimeZone>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;
using namespace pbk;
using pbk::fuzz::require;

namespace {

const qint64 kFirst = QDateTime(QDate(1, 1, 2), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
const qint64 kLast = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()).toMSecsSinceEpoch();

// The stamp as the format defines it, written independently of the formatter.
QString expectedStamp(const QDateTime& moment) {
    static constexpr std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = moment.date();
    const QTime time = moment.time();
    std::array<char, 32> text{};
    const int length = std::snprintf(text.data(), text.size(), "%02d-%s-%02d %02d:%02d", date.day(),
                                     months[date.month() - 1], date.year() % 100, time.hour(), time.minute());
    return QString::fromLatin1(text.data(), length);
}

bool isStampShaped(const QString& stamp) {
    for (const qsizetype digit : {0, 1, 7, 8, 10, 11, 13, 14}) {
        if (stamp.at(digit) < u'0' || stamp.at(digit) > u'9')
            return false;
    }
    return stamp.at(2) == u'-' && stamp.at(6) == u'-' && stamp.at(9) == u' ' && stamp.at(12) == u':';
}

bool withinTheCentury(const QDate& date, const QDate& today) {
    return date.year() >= today.year() - 98 && date.year() <= today.year() + 1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The stamps are local times; the suite's zone has summer time, so the gaps and repeats are met.
    setenv("TZ", "Europe/London", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 10)
        return 0;
    std::uint64_t raw = 0;
    std::memcpy(&raw, data, sizeof raw);
    const qint64 msecs = kFirst + qint64(raw % std::uint64_t(kLast - kFirst + 1));
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(msecs);
    const QDate today(1900 + (data[8] | data[9] << 8) % 400, 1 + data[9] % 12, 1 + data[8] % 28);
    require(moment.isValid() && today.isValid(), "the moment and today are valid");

    const QString stamp = formatStamp(moment);
    require(stamp.size() == 15 && isStampShaped(stamp),
            "a stamp has 15 characters, digits where they belong");
    require(stamp == expectedStamp(moment), "a stamp is dd-mmm-yy hh:mm of the local moment");

    const std::optional<QDate> readBack = readDate(stamp.left(9), today);
    if (withinTheCentury(moment.date(), today))
        require(readBack == moment.date(), "a stamp of these hundred years reads back as its date");
    if (readBack) {
        // Further off, the year read is the one of these hundred years with the same two digits (none
        // when that year lacks the day, as 29-Feb-00 in 2100).
        require(readBack->day() == moment.date().day() && readBack->month() == moment.date().month(),
                "a stamp reads back as its day and month");
        require(readBack->year() % 100 == moment.date().year() % 100,
                "a stamp reads back as its year's digits");
        require(withinTheCentury(*readBack, today),
                "a stamp reads back within the hundred years up to next year");
        require(formatDate(*readBack) == stamp.left(9), "the date read back formats as the stamp");
    }
    require(readDate(stamp, today) == readBack, "the whole stamp reads as its date");

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 10), qsizetype(size - 10));
    if (const std::optional<QDate> date = readDate(text, today))
        require(date->isValid() && withinTheCentury(*date, today), "a date read is valid and near today");
    return 0;
}
