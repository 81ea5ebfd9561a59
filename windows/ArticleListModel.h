#pragma once

#include "core/ArticleListing.h"

#include <QAbstractListModel>
#include <QHash>

namespace pbk {

// The rows of an article list. It holds the listing (each file's name and stamp, in list order) and reads
// a row's title only when the row is first needed: painted, or asked for by a screen reader. A title, once
// read, is kept for as long as the rows are; a file that has vanished or cannot be read by then shows the
// empty title.
class ArticleListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The row text with an empty title, which reads no title: as wide and as high as every row, for
    // measuring one.
    static constexpr int UntitledTextRole = Qt::UserRole + 1;

    // Replaces the rows; no title is read. The titles read so far are kept for the files that the new
    // listing of the same directory holds too.
    void setListing(ArticleListing listing);
    // Takes every row away; the titles read are kept.
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    // The row text (the 112 columns), the spoken row (Qt::AccessibleTextRole) and the file name
    // (Qt::UserRole, which reads no title), and UntitledTextRole.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Type-ahead looks for the start of the row text, which is the stamp: a search that reaches no further
    // than the stamp and its two blanks reads no title.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith |
                                                                Qt::MatchWrap)) const override;

    QString rowText(int row) const;
    QString fileName(int row) const;
    QString spokenRow(int row) const;
    // True when the listing these rows came from may lack articles (see ArticleListing).
    bool incomplete() const { return m_listing.incomplete; }

private:
    QString title(int row) const;

    ArticleListing m_listing;
    // The titles read so far, by file name: each read when its row is first needed.
    mutable QHash<QString, QString> m_titles;
};

} // namespace pbk
