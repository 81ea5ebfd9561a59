#include "windows/QuestionListBox.h"

#include "windows/ListBox.h"

namespace pbk {

QuestionListBox::QuestionListBox(QWidget* parent)
    : QListView(parent) {
    setModel(&m_rows);
    setItemDelegate(new ListBox::UnselectedWithoutFocus(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one line in one font: the view measures one row rather than all of them.
    setUniformItemSizes(true);
}

void QuestionListBox::rowsInserted(const QModelIndex& parent, int start, int end) {
    QListView::rowsInserted(parent, start, end);
    // The list takes the focus before its rows arrive: the first one to come holds the keyboard, as
    // the first row of a list does when the focus comes to it, without being chosen.
    if (hasFocus() && !currentIndex().isValid())
        selectionModel()->setCurrentIndex(m_rows.index(0), QItemSelectionModel::NoUpdate);
}

int QuestionListBox::selectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void QuestionListBox::setCurrentRow(int row) {
    setCurrentIndex(m_rows.index(row));
}

} // namespace pbk
