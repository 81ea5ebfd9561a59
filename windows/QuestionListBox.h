#pragma once

#include "windows/QuestionListModel.h"

#include <QListView>

namespace pbk {

// The FAQ window's list box: a view of a QuestionListModel, which it owns. The list box operations the
// window uses (count, a row's text and file, the selected row) are the model's, by row number.
class QuestionListBox : public QListView {
public:
    explicit QuestionListBox(QWidget* parent);

    QuestionListModel& rows() { return m_rows; }
    const QuestionListModel& rows() const { return m_rows; }

    int count() const { return m_rows.rowCount(); }
    QString rowText(int row) const { return m_rows.rowText(row); }
    QString fileName(int row) const { return m_rows.fileName(row); }

    // The selected row; -1 when none is.
    int selectedRow() const;
    // Makes the row current and selected, as a click on it does.
    void setCurrentRow(int row);

protected:
    void rowsInserted(const QModelIndex& parent, int start, int end) override;

private:
    QuestionListModel m_rows;
};

} // namespace pbk
