#pragma once

#include "platform/Paths.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pbk {

// One listed article before its title is read: the file as the listing named it and its stamp.
struct ListedFile {
    QString fileName;
    QString stamp;
    friend bool operator==(const ListedFile&, const ListedFile&) = default;
};

// The articles of a directory, dated and placed, their titles not yet read.
struct ArticleListing {
    // The directory as the file system sees it, looked up once for the list; the titles are read from it.
    NativePath directory;
    // Newest day first, as placeRows() places them.
    QList<ListedFile> files;
    // True when the server stopped answering part-way (the directory's read failed, or most of its
    // names could not be asked for their date): the list may lack articles.
    bool incomplete = false;
};

// The directory's articles modified at or after since (all of them when since is not valid): one status
// call per listed name, relative to the open directory, and no file opened. Nullopt when the directory
// cannot be listed. A name whose date cannot be read (it vanished since the listing) is passed over.
std::optional<ArticleListing> listArticles(const QString& directory, const QDateTime& since);

// The title of the directory's article `name` as a row shows it: its first line without the blanks at
// either end; the empty text when the file is empty, has vanished or cannot be read.
QString articleTitle(const NativePath& directory, const QString& name);

// The row as a screen reader speaks it: "22-Dec-26 08:09, Network outage, NEWS1.TXT", the title left out
// when it is empty; the blanks that line the columns up on screen would be read out one by one.
QString spokenArticleRow(const ListedFile& file, const QString& title);

} // namespace pbk
