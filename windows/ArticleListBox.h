#pragma once

#include "windows/ArticleListModel.h"
#include "windows/RowListBox.h"

namespace pbk {

// The article list windows' list box: a view of an ArticleListModel, which it owns, so that only the
// rows it shows read their titles. The list box operations the windows use (count, a row's text and
// file, the selected row) are the model's, by row number.
class ArticleListBox : public RowListBox {
public:
    explicit ArticleListBox(QWidget* parent);

    ArticleListModel& rows() { return m_rows; }
    const ArticleListModel& rows() const { return m_rows; }

    // Shows the listing's rows, laid out at once, so that the next paint draws them rather than an empty
    // list while the view's own layout waits for its turn.
    void setListing(ArticleListing listing);
    // Takes the files of a listing that is being read, each in its place among the rows (see
    // changeRows()). The selection stays on its row.
    void addFiles(const QList<ListedFile>& files);
    void clear() { m_rows.clear(); }
    int count() const { return m_rows.rowCount(); }
    QString rowText(int row) const { return m_rows.rowText(row); }
    QString fileName(int row) const { return m_rows.fileName(row); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    ArticleListModel m_rows;
};

} // namespace pbk
