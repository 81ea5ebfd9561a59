#include "windows/ArticleListBox.h"

#include "windows/ListBox.h"

#include <QApplication>
#include <QScrollBar>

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
    // Rows that come into view again try the titles that could not be read before.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { m_rows.forgetFailedTitles(); });
}

void ArticleListBox::setListing(ArticleListing listing) {
    m_rows.setListing(std::move(listing));
    doItemsLayout();
}

void ArticleListBox::addFiles(const QList<ListedFile>& files) {
    if (files.isEmpty())
        return;
    const QPersistentModelIndex top =
        verticalScrollBar()->value() > 0 ? indexAt(viewport()->rect().topLeft()) : QModelIndex();
    m_rows.addFiles(files);
    doItemsLayout();
    if (top.isValid())
        scrollTo(top, QAbstractItemView::PositionAtTop);
    // A list that took the focus while it was empty shows it on its first row, as one that had rows then.
    if (hasFocus() && !currentIndex().isValid())
        selectionModel()->setCurrentIndex(m_rows.index(0), QItemSelectionModel::NoUpdate);
}

void ArticleListBox::showEvent(QShowEvent* event) {
    m_rows.forgetFailedTitles();
    QListView::showEvent(event);
}

int ArticleListBox::selectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ArticleListBox::setCurrentRow(int row) {
    setCurrentIndex(m_rows.index(row));
}

} // namespace pbk
