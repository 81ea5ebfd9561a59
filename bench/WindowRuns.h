#pragma once

// Drives the real windows as a user does, built as the tests build them: real files, the boxes, the beep
// and the printer faked, the clock real. Only the windows' public operations and their buttons are used,
// and a window counts as done once what it shows says so (the count label's final text, the text in its
// box, the message after a Submit), so that a window filling as its work reports and one that works
// inside the click are timed alike. Each timed operation leaves its Response.

#include "bench/WindowWatch.h"
#include "support/WindowFixture.h"

#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace pbk {
class Form2;
class Form3;
class Form4;
class Form5;
class Form7;
} // namespace pbk

namespace pbk::bench {

class WindowRuns {
public:
    WindowRuns();

    // Opens the News in Detail list on the directory, with a period of so many days (every file of the
    // corpora lies within the default), and waits until its count and the titles of its first screenful
    // show.
    void openArticleList(const QString& directory, double periodDays = kEveryFilePeriod);
    // "&All articles" in the open list, until its count and first screenful show again.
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
    // A search of the open FAQ window ("&Search", the box answered with text), until its count shows.
    void searchFaq(const QString& text, bool fullText);
    QStringList faqRows() const;

    // The Today's News window on the file, and the article text window on the directory's file, until
    // their text shows; the lines shown below the heading or path line.
    void openTodayNews(const QString& file);
    void openArticleText(const QString& directory, const QString& file);
    QStringList shownLines() const;

    // The feedback window open on the file with the comment typed; "&Submit", until the user is told how
    // it went; what the user was told.
    void readyFeedback(const QString& file, const QString& comment);
    void submitFeedback();
    QString lastMessage() const;

    void closeAll();

    // How the last timed operation answered.
    Response response() const { return m_response; }

    // What went wrong so far ("the list was never shown done"); the empty text when nothing did.
    QString problem() const { return m_problem; }

private:
    // Waits for the done state of the widget's window and takes the figures; window is what came on
    // screen (nullptr when it was open already).
    void finish(QWidget* painted, const std::function<bool()>& done, const QWidget* window, const char* what);
    // Waits until the text window's box holds its text.
    void waitForText(const QWidget* window, QPlainTextEdit* box, const char* what);
    void watchListScreenful(const QAbstractItemView* list, const std::function<bool()>& done);
    std::function<bool()> articlesDone(const QString& countStart) const;
    std::function<bool()> faqDone(const QString& countStart) const;
    // Takes note of how many rows the painted article list shows.
    void noteScreenful();

    test::WindowFixture m_fixture;
    WindowWatch m_watch;
    QPointer<Form3> m_articles;
    qsizetype m_articleScreenful = 0;
    QPointer<Form7> m_faq;
    bool m_faqNarrowed = false;
    QPointer<QPlainTextEdit> m_text;
    QPointer<Form5> m_feedback;
    Response m_response;
    QString m_problem;
};

} // namespace pbk::bench
