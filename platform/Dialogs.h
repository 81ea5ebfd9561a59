#pragma once

#include <QString>

class QWidget;

namespace pbk {

// The program's message and input boxes, all titled "Pelbrook".
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows text with only an OK button and no icon; returns when the user has dismissed it.
    virtual void message(QWidget* parent, const QString& text) = 0;
    // Asks for a line of text under prompt with an empty field; the empty text when the user cancels.
    virtual QString input(QWidget* parent, const QString& prompt) = 0;
};

class QtDialogs final : public Dialogs {
public:
    void message(QWidget* parent, const QString& text) override;
    QString input(QWidget* parent, const QString& prompt) override;
};

} // namespace pbk
