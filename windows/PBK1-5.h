#pragma once

// Form7 (PBK1-5): the FAQ window.

#include "app/AppState.h"
#include "platform/Services.h"
#include "windows/PBK1-5-def.h"

#include <QWidget>

namespace pbk {

class WindowDirector;

// The FAQ window: the questions in alphabetical order, searches that narrow them, and the chosen question
// shown or printed. It works on the title and directory it was opened with.
class Form7 : public QWidget {
    Q_OBJECT
public:
    Form7(AppState& state, Services& services, WindowDirector& director, const QString& title,
          const QString& directory);

    // The load step: places the window and fills it.
    void load();

    QString title() const { return m_title; }
    QString directory() const { return m_directory; }

    const Form7Definition& controls() const { return m_ui; }

private:
    // Command1 and a double click on a row.
    void displayFullText();
    // Command3: "&Search" and "&Narrow search".
    void search();
    // Command4.
    void printFaq();
    // Command5.
    void clearSearch();

    // Clears the list and fills it with every question; false when the directory cannot be listed.
    bool fillFullList();

    AppState& m_state;
    Services& m_services;
    WindowDirector& m_director;
    QString m_title;
    QString m_directory;
    Form7Definition m_ui;
};

} // namespace pbk
