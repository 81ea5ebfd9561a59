#include "windows/RowListBox.h"

namespace pbk {

RowListBox::RowListBox(QWidget* parent)
    : QListView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one line in one font: the view measures the first row alone, rather than asking every
    // row for its size.
    setUniformItemSizes(true);
}

int RowListBox::selectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void RowListBox::setCurrentRow(int row) {
    setCurrentIndex(model()->index(row, 0));
}

} // namespace pbk
