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

// What a window shows in the place of a text while the text is read on a file worker.
inline QString readingText() {
    return QStringLiteral("Reading\u2026");
}

// Shows readingText() in a text box. It takes no typing meanwhile: the text, once read, replaces whatever
// it holds.
inline void showReading(QPlainTextEdit* box) {
    box->setPlainText(readingText());
    box->setReadOnly(true);
}

// The text read, shown from its first line, open to typing again.
inline void showRead(QPlainTextEdit* box, const QString& text) {
    box->setPlainText(text);
    box->setReadOnly(false);
}

} // namespace pbk
