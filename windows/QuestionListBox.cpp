#include "windows/QuestionListBox.h"

#include "windows/ListBox.h"

namespace pbk {

QuestionListBox::QuestionListBox(QWidget* parent)
    : RowListBox(parent) {
    setModel(&m_rows);
    setItemDelegate(new ListBox::UnselectedWithoutFocus(this));
}

} // namespace pbk
