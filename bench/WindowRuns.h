#pragma once

// Drives the real windows as a user does, built as the tests build them: real files, the boxes, the beep
// and the printer faked, the clock real. Only the windows' public operations and their buttons are used.

#include "bench/PaintWatch.h"
#include "support/WindowFixture.h"

#include <QString>
#include <QStringList>

namespace pbk {
class Form3;
class Form7;
} // namespace pbk

namespace pbk::bench {

class WindowRuns {
public:
    WindowRuns();

    // Opens the News in Detail list on the directory, with a period of so many days (every file of the
    // corpora lies within the default), and waits until its rows have been painted.
    void openArticleList(const QString& directory, double periodDays = kEveryFilePeriod);
    // "&All articles" in the open list, until the list has been painted again.
    void listAllArticles();
    // The article list open on the directory: opened unless it already is.
    void readyArticleList(const QString& directory);
    // The rows as the list holds them: the rows shown first with their titles, the others with the empty
    // title (read from the listing, so that no title is read for them).
    QStringList articleRows() const;
    // How many rows the article list shows at once, whole or in part; 0 before one was painted.
    qsizetype articleScreenful() const { return m_articleScreenful; }

    static constexpr double kEveryFilePeriod = 500;

    void openFaq(const QString& directory);
    // The FAQ window open on the directory with every question listed: opened, or its search cleared.
    void readyFaq(const QString& directory);
    // A search of the open FAQ window ("&Search", the box answered with text), until the list has been
    // painted again.
    void searchFaq(const QString& text, bool fullText);
    QStringList faqRows() const;

    void closeAll();

    // What went wrong so far ("the list was never painted"); the empty text when nothing did.
    QString problem() const { return m_problem; }

private:
    void waitUntilPainted(const QWidget* widget, const char* what);
    // Runs the event loop until the FAQ window has read its questions or ended its search.
    void waitUntilFaqIdle();
    static constexpr qint64 kLongestWaitMs = 60000;
    // Takes note of how many rows the painted article list shows.
    void noteScreenful();

    test::WindowFixture m_fixture;
    PaintWatch m_watch;
    Form3* m_articles = nullptr;
    qsizetype m_articleScreenful = 0;
    Form7* m_faq = nullptr;
    bool m_faqNarrowed = false;
    QString m_problem;
};

} // namespace pbk::bench
