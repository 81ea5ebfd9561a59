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
    endReading();
    endResetModel();
}

namespace {

// How far apart the signposts stand, and how far at most: a stretch longer than that gets a signpost
// whose key is made again.
constexpr qsizetype kSignpostSpacing = 8;
constexpr qsizetype kLongestStretch = 32;

} // namespace

void QuestionListModel::addRead(QuestionBatch batch) {
    if (batch.rows.rows.isEmpty())
        return;
    const auto piece = quint32(m_list.pieces.size());
    m_list.pieces.append(batch.rows.pieces.value(0));
    QList<PackedQuestion>& incoming = batch.rows.rows;
    for (PackedQuestion& row : incoming)
        row.piece = piece;
    const bool keyed = !batch.keys.isEmpty();
    const auto before = [&](const PackedQuestion& read, const PackedQuestion& listed) {
        return m_order.compare(m_list, read, keyed ? &batch.keys[read.key] : nullptr, m_list, listed,
                               listed.key == kNoKey || !keyed ? nullptr : &m_keys[listed.key]) < 0;
    };

    // Where each row goes: after the rows so far that come before it. The batch is in order, so each
    // place is at or after the one before; the signposts narrow the search to the stretch between two.
    const qsizetype had = m_list.rows.size();
    std::vector<qsizetype> places(std::size_t(incoming.size()));
    qsizetype from = 0;
    auto signpost = m_signposts.cbegin();
    for (qsizetype i = 0; i < incoming.size(); ++i) {
        signpost = std::upper_bound(
            signpost, m_signposts.cend(), incoming[i],
            [&](const PackedQuestion& read, qsizetype at) { return before(read, m_list.rows[at]); });
        const qsizetype low = std::max(from, signpost == m_signposts.cbegin() ? 0 : *(signpost - 1) + 1);
        const qsizetype high = signpost == m_signposts.cend() ? had : *signpost;
        from =
            std::upper_bound(m_list.rows.cbegin() + low, m_list.rows.cbegin() + high, incoming[i], before) -
            m_list.rows.cbegin();
        places[std::size_t(i)] = from;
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
    if (keyed)
        placeSignposts(piece, batch.keys);
}

void QuestionListModel::placeSignposts(quint32 piece, QList<QCollatorSortKey>& keys) {
    // The rows just read keep their keys where a signpost is due; a stretch that only old rows could end
    // gets one whose key is made again.
    m_signposts.clear();
    qsizetype since = kSignpostSpacing;
    for (qsizetype at = 0; at < m_list.rows.size(); ++at) {
        PackedQuestion& row = m_list.rows[at];
        const bool read = row.piece == piece;
        if (read) {
            const quint32 key = std::exchange(row.key, kNoKey);
            if (since >= kSignpostSpacing) {
                row.key = quint32(m_keys.size());
                m_keys.push_back(std::move(keys[key]));
            }
        } else if (row.key == kNoKey && since >= kLongestStretch) {
            row.key = quint32(m_keys.size());
            m_keys.push_back(*m_order.key(m_list.text(row)));
        }
        if (row.key == kNoKey) {
            ++since;
            continue;
        }
        m_signposts.push_back(at);
        since = 0;
    }
}

void QuestionListModel::endReading() {
    m_keys = {};
    m_signposts = {};
}

void QuestionListModel::beginFound(const QuestionList& searched) {
    beginResetModel();
    m_list = QuestionList{searched.pieces, {}};
    endReading();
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
