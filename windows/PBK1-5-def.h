#pragma once

#include "core/QuestionRows.h"
#include "platform/Twips.h"
#include "windows/ListBox.h"

#include <QCheckBox>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace pbk {

// A sorted list box: it keeps its rows in the question order by itself. QListWidget's own sorting would
// put every capital before every small letter, so the rows are sorted here, once per filling.
class SortedListBox : public ListBox {
public:
    using ListBox::ListBox;

    // The rows in their order, each with its file: kept beside the widget, so a search need not read
    // thousands of rows back out of it.
    const QList<QuestionRow>& rows() const { return m_rows; }

    // Shows these rows in order; no row is selected afterwards.
    void setRows(QList<QuestionRow> rows) {
        sortQuestionRows(rows);
        fill(rows);
        m_listed = std::move(rows);
    }

    // Keeps only these rows, taken from the current ones in their order, in one step; the selected row
    // stays selected when it is kept.
    void keepRows(const QList<QuestionRow>& kept) {
        const QListWidgetItem* selected = selectedRow();
        const std::optional<QuestionRow> chosen =
            selected ? std::optional<QuestionRow>({selected->text(), fileName(selected)}) : std::nullopt;
        fill(kept);
        if (chosen)
            setCurrentRow(int(kept.indexOf(*chosen)));
    }

    // Empties the list and the rows kept beside it.
    void clear() {
        fill({});
        m_listed.clear();
    }

private:
    void fill(const QList<QuestionRow>& rows) {
        QListWidget::clear();
        addRows(rows);
        m_rows = rows;
    }

    QList<QuestionRow> m_rows;
    // The rows as last listed in full, kept while a search narrows the list until it is filled anew: a
    // search of thousands of rows would otherwise spend more on freeing the rows it drops than on the
    // search itself.
    QList<QuestionRow> m_listed;
};

// The FAQ window as drawn: the list with the count under it, and at the right a column of buttons from
// the top "&Display full text", "&Print FAQ", "&Search", "&Clear search", the check box, and "&Cancel" at
// the foot. Positions are twips of the client area.
struct Form7Definition {
    SortedListBox* List1 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command5 = nullptr;
    QCheckBox* Check1 = nullptr;

    void setup(QWidget* form) {
        form->setWindowTitle(QString());
        form->setWindowIcon(QIcon(QStringLiteral(":/pictures/moon-sliver-right.svg")));

        List1 = new SortedListBox(form);
        List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        List1->setAccessibleName(QStringLiteral("Frequently Asked Questions"));
        placeControl(List1, 120, 120, 5532, 3672);
        Command4 = button(form, QStringLiteral("&Print FAQ"), 600);
        Command2 = button(form, QStringLiteral("&Cancel"), 3360);
        Command1 = button(form, QStringLiteral("&Display full text"), 120);
        Label1 = new QLabel(form);
        Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        placeControl(Label1, 120, 3840, 2652, 252);
        Command3 = button(form, QStringLiteral("&Search"), 1080);
        Command5 = button(form, QStringLiteral("&Clear search"), 1560);
        // "&Cancel" and "&Clear search" share the access key C, and Qt would then only move the focus
        // between them. Alt+C presses Cancel, as closing is what Alt+C does in a dialog; Clear search keeps
        // its caption as drawn, C underlined, and is reached with Tab.
        Command5->setShortcut(QKeySequence());
        Check1 = new QCheckBox(QStringLiteral("Full text search"), form);
        Check1->setChecked(false);
        placeControl(Check1, 5760, 2040, 1572, 372);

        // Keyboard order by tab index, which does not follow the column; the label never takes the focus.
        QWidget* const order[] = {List1, Command4, Command2, Command1, Command3, Command5, Check1};
        for (std::size_t i = 1; i < std::size(order); ++i)
            QWidget::setTabOrder(order[i - 1], order[i]);
        List1->setFocus();
    }

private:
    static QPushButton* button(QWidget* form, const QString& caption, int top) {
        auto* command = new QPushButton(caption, form);
        placeControl(command, 5760, top, 1452, 372);
        return command;
    }
};

} // namespace pbk
