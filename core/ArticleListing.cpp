#include "core/ArticleListing.h"

#include "core/ArticleRows.h"
#include "platform/DateFormat.h"
#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/LocalTimes.h"
#include "platform/PlainText.h"

using namespace Qt::StringLiterals;

namespace pbk {

namespace {

// A single vanished or unreadable file is no news; a listing that lost most of its names to a server
// that stopped answering is. "Most" is more than half of the names the directory gave.
bool cutShort(const ListingFaults& faults) {
    return isTransportError(faults.readError) ||
           (faults.lostNames > 0 && 2 * faults.lostNames > faults.names);
}

} // namespace

std::optional<ArticleListing> listArticles(const QString& directory, const QDateTime& since) {
    ArticleListing listing;
    listing.directory = NativePath::fromConfiguredDirectory(directory);
    const Directory local(listing.directory);
    ListingFaults faults;
    const std::optional<QList<DatedFile>> dated = local.datedTextFiles(&faults);
    if (!dated)
        return std::nullopt;
    listing.incomplete = cutShort(faults);
    const LocalTimes times;
    const qint64 sinceMs = since.isValid() ? since.toMSecsSinceEpoch() : 0;
    QList<ListedArticle> articles;
    articles.reserve(dated->size());
    for (const DatedFile& file : *dated) {
        if (since.isValid() && LocalTimes::msecs(file.modified) < sinceMs)
            continue;
        const QDateTime modified = times.at(file.modified);
        // The row's text is the stamp for now; placeRows() hands it back in its place.
        articles.append({{formatStamp(modified), file.name}, modified});
    }
    const QList<ArticleRow> placed = placeRows(articles);
    listing.files.reserve(placed.size());
    for (const ArticleRow& row : placed)
        listing.files.append({row.fileName, row.text});
    return listing;
}

QString articleTitle(const NativePath& directory, const QString& name) {
    LineReader reader(directory.entry(name));
    reader.setReadLimit(kTitleReadLimit);
    QString line;
    if (!reader.readLine(line))
        return QString();
    return trimBlanks(line);
}

QString spokenArticleRow(const ListedFile& file, const QString& title) {
    return title.isEmpty() ? file.stamp + u", "_s + file.fileName
                           : file.stamp + u", "_s + title + u", "_s + file.fileName;
}

} // namespace pbk
