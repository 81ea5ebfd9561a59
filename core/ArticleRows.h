#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace pbk {

// An article row of the list is 112 characters: the file stamp (15), two blanks, the title padded with
// blanks to 83, then the file name aligned right in 12. A longer title is cut to 83 so that the name keeps
// its place; a name longer than 12 makes the row longer and is still read back whole from its field.
inline constexpr qsizetype kRowTitleColumn = 17;
inline constexpr qsizetype kRowTitleWidth = 83;
inline constexpr qsizetype kRowNameColumn = kRowTitleColumn + kRowTitleWidth;
inline constexpr qsizetype kRowNameWidth = 12;

// The row for an article; title is its first line as read, blanks at both ends still on it.
QString articleRow(const QString& stamp, const QString& title, const QString& fileName);

// The file name from the row's own name field, leading blanks removed; the empty text for the empty row.
QString rowFileName(QStringView row);

struct ListedArticle {
    QString row;
    QDateTime modified; // the file's full modification time
};

// The rows in the order that placing each article, in listing order, before the first row of its own day
// or an earlier one (a row's day taken from 00:00 of that day) leaves them: newest day first; within a day
// the reverse of the listing order, and after them, in listing order, the files modified at exactly
// 00:00:00, which no row of their own day lets in front. Worked out by one sort rather than by reading the
// rows back for every insert, so a directory of thousands of articles stays quick.
QStringList placeRows(const QList<ListedArticle>& inListingOrder);

// The moment a recent list reaches back to: the period in days of 24 hours (a fraction allowed) before
// now. An invalid time (every article) when the period reaches back beyond any file's date.
QDateTime recentSince(const QDateTime& now, double periodDays);

// The rows of the directory's articles modified at or after since (all of them when since is not valid),
// placed newest day first; nullopt when the directory cannot be listed. An article that is empty or cannot
// be opened is listed with an empty title; one whose date cannot be read (it vanished while the list was
// filled) is passed over.
std::optional<QStringList> articleRows(const QString& directory, const QDateTime& since);

// The count label of a recent list ("Items in last  30 day(s):  4") and of the whole directory
// ("Total items:  7").
QString recentCountText(double periodDays, qsizetype count);
QString totalCountText(qsizetype count);

} // namespace pbk
