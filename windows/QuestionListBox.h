#pragma once

#include "windows/QuestionListModel.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QScrollBar>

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

    // Makes a change to the rows, keeping the row at the top of a scrolled list there: the rows the user
    // has scrolled to stay in view while others arrive above them.
    template <typename Change> void keepingTopRow(Change change) {
        const QPersistentModelIndex top =
            verticalScrollBar()->value() > 0 ? indexAt(QPoint(1, 1)) : QModelIndex();
        change();
        if (top.isValid())
            scrollTo(top, QAbstractItemView::PositionAtTop);
    }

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
