#include "core/ArticleRows.h"

#include "core/FileStamp.h"
#include "platform/DateFormat.h"
#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/LocalTimes.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"

#include <QHash>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace pbk {

namespace {

// QDateTime reaches far, but a period in milliseconds must fit 64 bits: beyond this it means every file.
constexpr double kLongestPeriodMs = 1e15;
constexpr double kMsPerDay = 24.0 * 60 * 60 * 1000;

} // namespace

namespace {

void appendBlanks(QString& row, qsizetype count) {
    const qsizetype at = row.size();
    row.resize(at + std::max<qsizetype>(0, count));
    std::fill(row.begin() + at, row.end(), u' ');
}

// Appends text cut or padded with blanks to width; aligned right, it is padded on the left and never cut.
void appendField(QString& row, QStringView text, qsizetype width, bool alignRight = false) {
    const QStringView kept = alignRight ? text : text.left(width);
    if (alignRight)
        appendBlanks(row, width - kept.size());
    row.append(kept);
    if (!alignRight)
        appendBlanks(row, width - kept.size());
}

} // namespace

QString articleRow(const QString& stamp, const QString& title, const QString& fileName) {
    // Written into one string: a list builds thousands.
    QString row;
    row.reserve(kRowNameColumn + std::max(kRowNameWidth, fileName.size()));
    appendField(row, stamp, kRowTitleColumn - 2);
    row.append(u"  ");
    appendField(row, trimBlanks(title), kRowTitleWidth);
    appendField(row, fileName, kRowNameWidth, true);
    return row;
}

QList<ArticleRow> placeRows(const QList<ListedArticle>& inListingOrder) {
    struct Key {
        QDate day;
        bool atMidnight;
        qsizetype index;
    };
    std::vector<Key> keys;
    keys.reserve(inListingOrder.size());
    // Thousands of articles fall on a few hundred days: each day's start is worked out once, with the
    // time zone looked up once for the list, and kept as a moment that compares without it.
    const LocalTimes times;
    QHash<QDate, qint64> dayStarts;
    for (qsizetype i = 0; i < inListingOrder.size(); ++i) {
        const QDateTime& modified = inListingOrder[i].modified;
        const QDate day = modified.date();
        auto start = dayStarts.constFind(day);
        if (start == dayStarts.constEnd())
            start = dayStarts.insert(day, times.startOfDay(modified));
        keys.push_back({day, modified.toMSecsSinceEpoch() == *start, i});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.day != b.day)
            return a.day > b.day;
        if (a.atMidnight != b.atMidnight)
            return !a.atMidnight;
        return a.atMidnight ? a.index < b.index : a.index > b.index;
    });
    QList<ArticleRow> rows;
    rows.reserve(inListingOrder.size());
    for (const Key& key : keys)
        rows.append(inListingOrder[key.index].row);
    return rows;
}

QDateTime recentSince(const QDateTime& now, double periodDays) {
    const double ms = periodDays * kMsPerDay;
    if (ms > kLongestPeriodMs)
        return QDateTime();
    return now.addMSecs(-static_cast<qint64>(std::max(ms, -kLongestPeriodMs)));
}

std::optional<QList<ArticleRow>> articleRows(const QString& directory, const QDateTime& since) {
    const Directory local(NativePath::fromConfiguredDirectory(directory));
    const std::optional<QStringList> names = local.textFiles();
    if (!names)
        return std::nullopt;
    const LocalTimes times;
    const qint64 sinceMs = since.isValid() ? since.toMSecsSinceEpoch() : 0;
    QList<ListedArticle> articles;
    articles.reserve(names->size());
    for (const QString& name : *names) {
        LineReader reader(local, name);
        reader.setReadLimit(kTitleReadLimit);
        // A file that cannot be opened still lists, with an empty title, when its date can be read.
        const std::optional<QDateTime> modified =
            reader.isOpen() ? reader.modificationTime(times) : modificationTime(local.path().entry(name));
        if (!modified || (since.isValid() && modified->toMSecsSinceEpoch() < sinceMs))
            continue;
        QString title;
        reader.readLine(title);
        articles.append({{articleRow(formatStamp(*modified), title, name), name}, *modified});
    }
    return placeRows(articles);
}

QString recentCountText(double periodDays, qsizetype count) {
    return u"Items in last "_s + numberForm(periodDays) + u" day(s): "_s + numberForm(double(count));
}

QString totalCountText(qsizetype count) {
    return u"Total items: "_s + numberForm(double(count));
}

} // namespace pbk
