#include "core/ArticleRows.h"

#include "core/FileStamp.h"
#include "platform/DateFormat.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace pbk {

namespace {

// QDateTime reaches far, but a period in milliseconds must fit 64 bits: beyond this it means every file.
constexpr double kLongestPeriodMs = 1e15;
constexpr double kMsPerDay = 24.0 * 60 * 60 * 1000;

} // namespace

QString articleRow(const QString& stamp, const QString& title, const QString& fileName) {
    QString row = stamp.leftJustified(kRowTitleColumn - 2, u' ', true) + u"  "_s +
                  title.trimmed().leftJustified(kRowTitleWidth, u' ', true);
    return row + fileName.rightJustified(kRowNameWidth, u' ');
}

QString rowFileName(QStringView row) {
    QStringView name = row.mid(std::min(row.size(), kRowNameColumn));
    while (name.startsWith(u' '))
        name = name.mid(1);
    return name.toString();
}

QStringList placeRows(const QList<ListedArticle>& inListingOrder) {
    struct Key {
        QDate day;
        bool atMidnight;
        qsizetype index;
    };
    std::vector<Key> keys;
    keys.reserve(inListingOrder.size());
    for (qsizetype i = 0; i < inListingOrder.size(); ++i) {
        const QDateTime& modified = inListingOrder[i].modified;
        keys.push_back({modified.date(), modified == modified.date().startOfDay(), i});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.day != b.day)
            return a.day > b.day;
        if (a.atMidnight != b.atMidnight)
            return !a.atMidnight;
        return a.atMidnight ? a.index < b.index : a.index > b.index;
    });
    QStringList rows;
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

std::optional<QStringList> articleRows(const QString& directory, const QDateTime& since) {
    const std::optional<QStringList> names = listTextFiles(directory);
    if (!names)
        return std::nullopt;
    QList<ListedArticle> articles;
    for (const QString& name : *names) {
        const QString path = joinPath(directory, name);
        const std::optional<QDateTime> modified = modificationTime(path);
        if (!modified || (since.isValid() && *modified < since))
            continue;
        articles.append({articleRow(formatStamp(*modified), readFirstLine(path), name), *modified});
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
