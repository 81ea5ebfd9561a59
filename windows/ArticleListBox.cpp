#include "windows/ArticleListBox.h"

#include "windows/ListBox.h"

namespace pbk {

ArticleListBox::ArticleListBox(QWidget* parent)
    : QListView(parent) {
    setModel(&m_rows);
    // Drawn as the other list boxes draw their rows.
    setItemDelegate(new ListBox::UnselectedWithoutFocus(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one line in one font: the view measures the first row alone, rather than asking every
    // row, and its title, for its size.
    setUniformItemSizes(true);
}

int ArticleListBox::selectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ArticleListBox::setCurrentRow(int row) {
    setCurrentIndex(m_rows.index(row));
}

} // namespace pbk
