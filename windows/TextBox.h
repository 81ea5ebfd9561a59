#pragma once

#include <QPlainTextEdit>

namespace pbk {

// The windows' multi-line text box: it wraps at word boundaries at its width, scrolls up and down only,
// and Tab moves on to the next control rather than typing a tab.
inline QPlainTextEdit* makeTextBox(QWidget* form) {
    auto* box = new QPlainTextEdit(form);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WordWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setTabChangesFocus(true);
    return box;
}

} // namespace pbk
