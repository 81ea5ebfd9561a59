#include "windows/ArticleListBox.h"

#include "windows/ListBox.h"

#include <QApplication>

namespace pbk {

namespace {

// Draws the rows as the other list boxes do, and measures a row by its text without the title: every row
// is one line of the same columns, and measuring must not read a title the view does not show.
class ArticleRowDelegate : public ListBox::UnselectedWithoutFocus {
public:
    using UnselectedWithoutFocus::UnselectedWithoutFocus;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem measured = option;
        measured.features |= QStyleOptionViewItem::HasDisplay;
        measured.text = index.data(ArticleListModel::UntitledTextRole).toString();
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        return style->sizeFromContents(QStyle::CT_ItemViewItem, &measured, QSize(), widget);
    }
};

} // namespace

ArticleListBox::ArticleListBox(QWidget* parent)
    : QListView(parent) {
    setModel(&m_rows);
    setItemDelegate(new ArticleRowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one line in one font: the view measures the first row alone, rather than asking every
    // row, and its title, for its size.
    setUniformItemSizes(true);
}

void ArticleListBox::setListing(ArticleListing listing) {
    m_rows.setListing(std::move(listing));
    doItemsLayout();
}

int ArticleListBox::selectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ArticleListBox::setCurrentRow(int row) {
    setCurrentIndex(m_rows.index(row));
}

} // namespace pbk
