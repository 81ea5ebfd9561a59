#include "core/ArticleRows.h"

#include "core/ArticleListing.h"
#include "core/FileStamp.h"
#include "platform/DateFormat.h"
#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/LocalTimes.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"

#include <QHash>
#include <QLocale>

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

bool standsAbove(const RowPlace& a, const RowPlace& b) {
    if (a.day != b.day)
        return a.day > b.day;
    if (a.atDayStart != b.atDayStart)
        return !a.atDayStart;
    return a.atDayStart ? a.listed < b.listed : a.listed > b.listed;
}

RowPlace RowPlacer::next(const QDateTime& modified) {
    const QDate day = modified.date();
    auto start = m_dayStarts.constFind(day);
    if (start == m_dayStarts.constEnd())
        start = m_dayStarts.insert(day, m_times.startOfDay(modified));
    return {day.toJulianDay(), modified.toMSecsSinceEpoch() == *start, m_listed++};
}

QList<ArticleRow> placeRows(const QList<ListedArticle>& inListingOrder) {
    std::vector<RowPlace> places;
    places.reserve(inListingOrder.size());
    RowPlacer placer;
    for (const ListedArticle& article : inListingOrder)
        places.push_back(placer.next(article.modified));
    std::sort(places.begin(), places.end(), standsAbove);
    QList<ArticleRow> rows;
    rows.reserve(inListingOrder.size());
    for (const RowPlace& place : places)
        rows.append(inListingOrder[place.listed].row);
    return rows;
}

QDateTime recentSince(const QDateTime& now, double periodDays) {
    const double ms = periodDays * kMsPerDay;
    if (ms > kLongestPeriodMs)
        return QDateTime();
    return now.addMSecs(-static_cast<qint64>(std::max(ms, -kLongestPeriodMs)));
}

std::optional<QList<ArticleRow>> articleRows(const QString& directory, const QDateTime& since) {
    const std::optional<ArticleListing> listing = listArticles(directory, since);
    if (!listing)
        return std::nullopt;
    QList<ArticleRow> rows;
    rows.reserve(listing->files.size());
    for (const ListedFile& file : listing->files)
        rows.append({articleRow(file.stamp, articleTitle(listing->directory, file.fileName), file.fileName),
                     file.fileName});
    return rows;
}

QString recentCountText(double periodDays, qsizetype count) {
    return u"Items in last "_s + numberForm(periodDays) + u" day(s): "_s + numberForm(double(count));
}

QString totalCountText(qsizetype count) {
    return u"Total items: "_s + numberForm(double(count));
}

QString readingCountText(qsizetype names) {
    if (names == 0)
        return u"Reading\u2026"_s;
    // Grouped by thousands, as a count that runs up to six figures reads best.
    return u"Reading\u2026 "_s + QLocale(QLocale::English).toString(names) +
           (names == 1 ? u" name"_s : u" names"_s);
}

} // namespace pbk
