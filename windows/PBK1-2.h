#pragma once

// Form3 (PBK1-2): the article list window.

#include "app/AppState.h"
#include "core/ArticleListing.h"
#include "platform/Services.h"
#include "windows/PBK1-2-def.h"

#include <QWidget>

namespace pbk {

class WindowDirector;

// The article list window of News in Detail or the Notice Board: the recent articles newest day first,
// every article on request, and the chosen one shown or printed. It works on the title and directory it
// was opened with.
class Form3 : public QWidget {
    Q_OBJECT
public:
    Form3(AppState& state, Services& services, WindowDirector& director, const QString& title,
          const QString& directory);

    const Form3Definition& controls() const { return m_ui; }

    // The load step: places the window and fills it with the recent articles.
    void load();

    QString title() const { return m_title; }
    QString directory() const { return m_directory; }

    // The buttons: "&Display full text" (and a double click), "&All articles", "&Print article".
    void displayFullText();
    void listAllArticles();
    void printArticle();

private:
    // Says so when the rows just shown may lack articles the server did not name.
    void reportIncomplete();
    // The file name of the selected row; the empty text when no row is selected.
    QString selectedFileName() const;

    AppState& m_state;
    Services& m_services;
    WindowDirector& m_director;
    QString m_title;
    QString m_directory;
    Form3Definition m_ui;
};

} // namespace pbk
