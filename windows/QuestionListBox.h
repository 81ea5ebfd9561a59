#pragma once

#include "windows/QuestionListModel.h"
#include "windows/RowListBox.h"

namespace pbk {

// The FAQ window's list box: a view of a QuestionListModel, which it owns. The list box operations the
// window uses (count, a row's text and file, the selected row) are the model's, by row number.
class QuestionListBox : public RowListBox {
public:
    explicit QuestionListBox(QWidget* parent);

    QuestionListModel& rows() { return m_rows; }
    const QuestionListModel& rows() const { return m_rows; }

    // Takes a batch of the questions read, and the rows a search has found (see changeRows()): batches
    // come several times a second, so the view lays them out in its own time.
    void addRead(QuestionBatch batch) {
        changeRows([&] { m_rows.addRead(std::move(batch)); }, false);
    }
    void addFound(const QuestionList& searched, const QList<qsizetype>& positions) {
        changeRows([&] { m_rows.addFound(searched, positions); }, false);
    }

    int count() const { return m_rows.rowCount(); }
    QString rowText(int row) const { return m_rows.rowText(row); }
    QString fileName(int row) const { return m_rows.fileName(row); }

private:
    QuestionListModel m_rows;
};

} // namespace pbk
