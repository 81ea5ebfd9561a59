/*
 * Serves an article list's rows from one listing and a cache of titles keyed by file name. data()
 * passes the display, spoken and file name roles to the row methods, which check the row number
 * and ask title() where the text needs one. title() reads a file on the first request and answers
 * from the cache afterwards. Rows change only inside a model reset, so attached views drop their
 * old indexes.
 */
#include "windows/ArticleListModel.h"

#include "core/ArticleRows.h"

using namespace Qt::StringLiterals;

namespace pbk {

void ArticleListModel::setListing(ArticleListing listing) {
    beginResetModel();
    // The titles read so far stay for the same files of the new listing (All articles after the recent
    // list): the list reads each title once.
    if (listing.directory.path() != m_listing.directory.path())
        m_titles.clear();
    m_listing = std::move(listing);
    endResetModel();
}

void ArticleListModel::clear() {
    beginResetModel();
    // The directory stays in the listing, so that the next setListing() can still tell whether the
    // kept titles belong to it.
    m_listing.files.clear();
    m_listing.incomplete = false;
    endResetModel();
}

int ArticleListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_listing.files.size());
}

// The row must be in range, which the callers check first. An empty title is cached too, so an
// unreadable file is not tried again at each paint.
QString ArticleListModel::title(int row) const {
    const QString& name = m_listing.files[row].fileName;
    auto kept = m_titles.constFind(name);
    if (kept == m_titles.constEnd())
        kept = m_titles.insert(name, articleTitle(m_listing.directory, name));
    return *kept;
}

QString ArticleListModel::rowText(int row) const {
    if (row < 0 || row >= rowCount())
        return QString();
    const ListedFile& file = m_listing.files[row];
    return articleRow(file.stamp, title(row), file.fileName);
}

QString ArticleListModel::fileName(int row) const {
    return row < 0 || row >= rowCount() ? QString() : m_listing.files[row].fileName;
}

QString ArticleListModel::spokenRow(int row) const {
    return row < 0 || row >= rowCount() ? QString() : spokenArticleRow(m_listing.files[row], title(row));
}

QVariant ArticleListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return rowText(index.row());
    case Qt::AccessibleTextRole:
        return spokenRow(index.row());
    case Qt::UserRole:
        return fileName(index.row());
    case UntitledTextRole: {
        const ListedFile& file = m_listing.files[index.row()];
        return articleRow(file.stamp, QString(), file.fileName);
    }
    default:
        return {};
    }
}

QModelIndexList ArticleListModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                        Qt::MatchFlags flags) const {
    const QString text = value.toString();
    const Qt::MatchFlags how = flags & Qt::MatchTypeMask;
    const qsizetype prefix = kRowTitleColumn;
    // Other searches go to the base class, which fetches each row's text through data() and so
    // reads titles.
    if (role != Qt::DisplayRole || how != Qt::MatchStartsWith || text.size() > prefix || !start.isValid())
        return QAbstractListModel::match(start, role, value, hits, flags);
    const Qt::CaseSensitivity letterCase =
        flags.testFlag(Qt::MatchCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QModelIndexList found;
    const int rows = rowCount();
    const int from = start.row();
    const int span = flags.testFlag(Qt::MatchWrap) ? rows : rows - from;
    // With 5 rows and a start at 3, wrapping visits 3, 4, 0, 1, 2; without it the span is 2 and
    // only 3 and 4 are visited. Negative hits collect every match.
    for (int step = 0; step < span && (hits < 0 || found.size() < hits); ++step) {
        const int row = (from + step) % rows;
        // Every stamp is followed by the two blanks before the title column.
        const QString head = m_listing.files[row].stamp + u"  "_s;
        if (head.startsWith(text, letterCase))
            found.append(index(row));
    }
    return found;
}

} // namespace pbk
