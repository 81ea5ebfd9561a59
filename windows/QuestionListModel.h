#pragma once

#include "core/QuestionRows.h"

#include <QAbstractListModel>

#include <vector>

namespace pbk {

// The rows of the FAQ list, packed (QuestionList), so that a list of 100,000 questions stays small. While
// the questions are read, each batch's rows take their places in the question order among the rows so
// far, so that the list is in order at every moment and the rows already there, the selected one among
// them, keep theirs. A row is placed by the collation keys of every eighth row or so, kept as signposts
// until the reading ends (a key for every row would cost more than the rows), and then among the few rows
// between two of them by their texts. A search's result is shown as it is found, appended in the order of
// the rows searched.
class QuestionListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    // The row text, and the file name (Qt::UserRole).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Takes every row away.
    void clear();
    // Places the rows of a batch of the reading, each in its place among the rows so far.
    void addRead(QuestionBatch batch);
    // The reading has ended: the rows keep their order from here, and the keys are let go.
    void endReading();

    // The rows shown, for a search to work through; nothing is copied.
    const QuestionList& rows() const { return m_list; }
    // Shows none of the rows of `searched` yet: a search's result, filled in by addFound().
    void beginFound(const QuestionList& searched);
    // Appends the rows of the searched list at these positions, in their order.
    void addFound(const QuestionList& searched, const QList<qsizetype>& positions);

    QString rowText(int row) const;
    QString fileName(int row) const;

private:
    const PackedQuestion& packed(int row) const;
    // Gives the rows of the batch of this piece that are due to be signposts their keys, and notes where
    // every signpost stands.
    void placeSignposts(quint32 piece, QList<QCollatorSortKey>& keys);

    QuestionList m_list;
    // While a batch is placed, the rows from m_gapAt on stand m_gap places further on in m_list.rows.
    qsizetype m_gapAt = 0;
    qsizetype m_gap = 0;
    // The signposts while the questions are read: the rows that keep their collation keys (by
    // PackedQuestion::key; kNoKey for the others), and where they stand in the list.
    static constexpr quint32 kNoKey = 0xFFFFFFFF;
    std::vector<QCollatorSortKey> m_keys;
    std::vector<qsizetype> m_signposts;
    QuestionOrder m_order;
};

} // namespace pbk
