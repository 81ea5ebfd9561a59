#include "platform/Dialogs.h"

#include <QInputDialog>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace pbk {

void QtDialogs::message(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, u"Pelbrook"_s, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    // A screen reader announces the box by its title and description: the message itself.
    box.setAccessibleDescription(text);
    box.exec();
}

QString QtDialogs::input(QWidget* parent, const QString& prompt) {
    bool accepted = false;
    const QString text =
        QInputDialog::getText(parent, u"Pelbrook"_s, prompt, QLineEdit::Normal, QString(), &accepted);
    return accepted ? text : QString();
}

} // namespace pbk
