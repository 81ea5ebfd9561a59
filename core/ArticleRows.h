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
// its place; a name longer than 12 makes the row longer.
inline constexpr qsizetype kRowTitleColumn = 17;
inline constexpr qsizetype kRowTitleWidth = 83;
inline constexpr qsizetype kRowNameColumn = kRowTitleColumn + kRowTitleWidth;
inline constexpr qsizetype kRowNameWidth = 12;

// The row text for an article; title is its first line as read, blanks at both ends still on it (only
// blanks are taken off, a tab stays).
QString articleRow(const QString& stamp, const QString& title, const QString& fileName);

// A row of the list and the file it was built from, exactly as the listing named it: the row text shows
// the name, but the window opens the file by this, so a name with blanks at either end, or longer than
// its field, still opens that very file.
struct ArticleRow {
    QString text;
    QString fileName;
    friend bool operator==(const ArticleRow&, const ArticleRow&) = default;
};

struct ListedArticle {
    ArticleRow row;
    QDateTime modified; // the file's full modification time
};

// The rows in the order that placing each article, in listing order, before the first row of its own day
// or an earlier one (a row's day taken from 00:00 of that day) leaves them: newest day first; within a day
// the reverse of the listing order, and after them, in listing order, the files modified at exactly
// 00:00:00, which no row of their own day lets in front. Worked out by one sort rather than by reading the
// rows back for every insert, so a directory of thousands of articles stays quick.
QList<ArticleRow> placeRows(const QList<ListedArticle>& inListingOrder);

// The moment a recent list reaches back to: the period in days of 24 hours (a fraction allowed) before
// now. An invalid time (every article) when the period reaches back beyond any file's date.
QDateTime recentSince(const QDateTime& now, double periodDays);

// The rows of the directory's articles modified at or after since (all of them when since is not valid),
// placed newest day first, every title read; nullopt when the directory cannot be listed. An article that
// is empty or cannot be opened is listed with an empty title; one whose date cannot be read (it vanished
// while the list was filled) is passed over. The dates come first, as listArticles() reads them; a list
// window reads each title only when its row is shown.
std::optional<QList<ArticleRow>> articleRows(const QString& directory, const QDateTime& since);

// The count label of a recent list ("Items in last  30 day(s):  4") and of the whole directory
// ("Total items:  7").
QString recentCountText(double periodDays, qsizetype count);
QString totalCountText(qsizetype count);

} // namespace pbk
