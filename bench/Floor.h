#pragma once

// The floors: what the lists cost at the least. Plain POSIX calls list the directory once and open, stat
// and read the start of each file once; the rows come out as the windows build and order them, so the
// benchmark can check that both did the same work. Written apart from core/ on purpose: a floor built
// from the code it measures would hide that code's costs.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace pbk::bench {

// The article rows of the files modified at or after since (every file when since is invalid), newest
// day first, every title read (what the list cost while it read them all); nullopt when the directory
// cannot be listed.
std::optional<QStringList> articleFloor(const QString& directory, const QDateTime& since);

// The same rows as the list shows them first: one fstatat per name, and the titles of the first
// `screenful` rows alone; the others carry the empty title. Nullopt when the directory cannot be listed.
std::optional<QStringList> screenfulFloor(const QString& directory, const QDateTime& since,
                                          qsizetype screenful);

// The moment that, taken as a list's start, leaves exactly `recent` of the directory's articles within it
// (halfway between the dates of the recent-th and the next newest); invalid when there are not so many.
QDateTime sinceLeaving(const QString& directory, qsizetype recent);

// The question rows in alphabetical order; nullopt when the directory cannot be listed.
std::optional<QStringList> questionFloor(const QString& directory);

// The rows that hold the text, letter case ignored: a plain scan.
QStringList titleScan(const QStringList& rows, const QString& text);

// The ordinary ".txt" files of the directory, as the lists take them: one stat each, after the listing.
qsizetype countTextFiles(const QString& directory);

// The lines of a text file (CR LF or CR ends), and the lines of a Today's News file as its window shows
// them below the heading (without the lines that start "Type NEWS at"): the file read whole with plain
// reads. Nullopt when it cannot be read.
std::optional<QStringList> textFloor(const QString& file);
std::optional<QStringList> newsFloor(const QString& file);

// Appends the record to the file as one write: open, write, close; false when any failed.
bool appendFloor(const QString& file, const QByteArray& record);

} // namespace pbk::bench
