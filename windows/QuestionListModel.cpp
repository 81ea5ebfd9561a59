#include "windows/QuestionListModel.h"

#include <algorithm>

namespace pbk {

int QuestionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_list.rows.size() - m_gap);
}

const PackedQuestion& QuestionListModel::packed(int row) const {
    return m_list.rows.at(row < m_gapAt ? row : row + m_gap);
}

QVariant QuestionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return rowText(index.row());
    if (role == Qt::UserRole)
        return fileName(index.row());
    return QVariant();
}

QString QuestionListModel::rowText(int row) const {
    return m_list.text(packed(row));
}

QString QuestionListModel::fileName(int row) const {
    return m_list.fileName(packed(row));
}

void QuestionListModel::clear() {
    beginResetModel();
    m_list = QuestionList();
    m_keys = {};
    endResetModel();
}

void QuestionListModel::addRead(QuestionBatch batch) {
    if (batch.rows.rows.isEmpty())
        return;
    const auto piece = quint32(m_list.pieces.size());
    const auto firstKey = quint32(m_keys.size());
    m_list.pieces.append(batch.rows.pieces.value(0));
    m_keys.insert(m_keys.end(), std::make_move_iterator(batch.keys.begin()),
                  std::make_move_iterator(batch.keys.end()));
    QList<PackedQuestion>& incoming = batch.rows.rows;
    for (PackedQuestion& row : incoming) {
        row.piece = piece;
        row.key += firstKey;
    }
    const auto keyOf = [this](const PackedQuestion& row) {
        return m_keys.empty() ? nullptr : &m_keys[row.key];
    };
    const auto before = [&](const PackedQuestion& left, const PackedQuestion& right) {
        return compareQuestions(m_list, left, keyOf(left), m_list, right, keyOf(right)) < 0;
    };

    // Where each row goes: after the rows so far that come before it. The batch is in order, so each
    // place is at or after the one before.
    const qsizetype had = m_list.rows.size();
    std::vector<qsizetype> places(std::size_t(incoming.size()));
    auto from = m_list.rows.cbegin();
    for (qsizetype i = 0; i < incoming.size(); ++i) {
        from = std::upper_bound(from, m_list.rows.cend(), incoming[i], before);
        places[std::size_t(i)] = from - m_list.rows.cbegin();
    }

    // The rows are placed from the last run to the first, each run of rows going to one place at a time:
    // the rows behind that place move once, across the gap left for those still to come, and the view is
    // told of each run as it lands, the model agreeing with what it has been told at every step.
    m_list.rows.resize(had + incoming.size());
    PackedQuestion* rows = m_list.rows.data();
    m_gapAt = had;
    m_gap = incoming.size();
    qsizetype end = incoming.size();
    while (end > 0) {
        const qsizetype place = places[std::size_t(end - 1)];
        qsizetype first = end - 1;
        while (first > 0 && places[std::size_t(first - 1)] == place)
            --first;
        const qsizetype count = end - first;
        std::move_backward(rows + place, rows + m_gapAt, rows + m_gapAt + m_gap);
        m_gapAt = place;
        beginInsertRows({}, int(place), int(place + count - 1));
        std::copy(incoming.cbegin() + first, incoming.cbegin() + end, rows + place + m_gap - count);
        m_gap -= count;
        endInsertRows();
        end = first;
    }
    m_gapAt = 0;
}

void QuestionListModel::endReading() {
    m_keys = {};
}

void QuestionListModel::beginFound(const QuestionList& searched) {
    beginResetModel();
    m_list = QuestionList{searched.pieces, {}};
    m_keys = {};
    endResetModel();
}

void QuestionListModel::addFound(const QuestionList& searched, const QList<qsizetype>& positions) {
    if (positions.isEmpty())
        return;
    const int had = rowCount();
    beginInsertRows({}, had, had + int(positions.size()) - 1);
    for (const qsizetype position : positions)
        m_list.rows.append(searched.rows.at(position));
    endInsertRows();
}

} // namespace pbk
