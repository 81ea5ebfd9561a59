#include "core/ArticleRows.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "support/Pdf.h"
#include "support/TestFiles.h"
#include "support/WindowChecks.h"
#include "support/WindowFixture.h"
#include "windows/PBK1-2-1.h"
#include "windows/PBK1-2.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace pbk;

namespace {

const QDateTime kNow(QDate(2026, 3, 5), QTime(12, 0));

QStringList listedNames(const Form3* window) {
    return test::listedNames(window->controls().List1);
}

void selectRow(Form3* window, const QString& name) {
    ArticleListBox* list = window->controls().List1;
    for (int i = 0; i < list->count(); ++i) {
        if (list->fileName(i) == name)
            list->setCurrentRow(i);
    }
}

// A printer whose queue refuses every finished document.
class RefusingPrinter final : public Printer {
public:
    std::unique_ptr<PrintJob> begin() override {
        struct Job final : PrintJob {
            void setFontSize(int) override {}
            void printLine(const QString&) override {}
            bool end() override { return false; }
            void abandon() override {}
        };
        return std::make_unique<Job>();
    }
};

} // namespace

class TestArticleListWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void isDrawnAsDefined();
    void listsRecentArticlesNewestFirstThenAll();
    void noticeBoardUsesItsPeriodAndHidesAllArticles_data();
    void noticeBoardUsesItsPeriodAndHidesAllArticles();
    void emptyDirectoryCountsNothing();
    void missingDirectoryOpensAnEmptyList();
    void removedDirectoryEmptiesTheList();
    void displaysTheSelectedArticle_data();
    void displaysTheSelectedArticle();
    void doubleClickDisplaysTheArticle();
    void printsTheArticleCutTo80Characters();
    void printFailuresAreReported_data();
    void printFailuresAreReported();

private:
    QString article(const QString& name, const QByteArray& text, qint64 ageDays) {
        return test::writeFile(m_fixture->path(u"news/"_s + name), text, kNow.addDays(-ageDays));
    }
    Form3* openNews() { return m_fixture->director.showArticleList(u"News in Detail"_s, m_news); }

    std::unique_ptr<test::WindowFixture> m_fixture;
    QString m_news;
};

void TestArticleListWindow::init() {
    m_fixture = std::make_unique<test::WindowFixture>();
    m_fixture->clock.moment = kNow;
    m_news = m_fixture->path(u"news"_s);
    QDir().mkpath(m_news);
    m_fixture->state.settings.NewsDirectory = m_news;
    m_fixture->state.settings.NoticeDirectory = m_fixture->path(u"notice"_s);
    m_fixture->state.settings.NewsPeriod = 30;
    m_fixture->state.settings.NoticePeriod = 7;
}

void TestArticleListWindow::cleanup() {
    m_fixture.reset();
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestArticleListWindow::isDrawnAsDefined() {
    Form3* window = openNews();
    const Form3Definition& ui = window->controls();
    QCOMPARE(window->windowTitle(), u"News in Detail"_s);
    QVERIFY(test::wearsIcon(window, u":/pictures/moon-crescent.svg"_s));
    QCOMPARE(window->size(), QSize(twipsToPixels(window, 7416), twipsToPixels(window, 4176)));
    QCOMPARE(window->pos(), QPoint(twipsToPixels(window, 200), twipsToPixels(window, 600)));
    QCOMPARE(ui.List1->geometry(), test::twipsRect(window, 108, 132, 5532, 3672));
    QCOMPARE(ui.Command1->geometry(), test::twipsRect(window, 5760, 120, 1452, 372));
    QCOMPARE(ui.Command2->geometry(), test::twipsRect(window, 5760, 3360, 1452, 372));
    QCOMPARE(ui.Command3->geometry(), test::twipsRect(window, 5760, 600, 1452, 372));
    QCOMPARE(ui.Label1->geometry(), test::twipsRect(window, 120, 3840, 5496, 252));
    QCOMPARE(ui.Command4->geometry(), test::twipsRect(window, 5760, 1080, 1452, 372));
    QCOMPARE(ui.Command1->text(), u"&Display full text"_s);
    QCOMPARE(ui.Command2->text(), u"&Cancel"_s);
    QCOMPARE(ui.Command3->text(), u"&All articles"_s);
    QCOMPARE(ui.Command4->text(), u"&Print article"_s);
    QVERIFY(ui.Label1->alignment() & Qt::AlignLeft);
    QCOMPARE(test::tabWalk(window, 6),
             (QList<QWidget*>{ui.List1, ui.Command1, ui.Command2, ui.Command3, ui.Command4, ui.List1}));
    // The rows are wider than the list; their titles show without a horizontal scroll bar under them.
    QCOMPARE(ui.List1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!ui.List1->horizontalScrollBar()->isVisible());

    // The list keeps rows in the order it is given them: these come out reversed in every sorting order.
    ArticleListing listing;
    listing.files = {{u"CHERRY.TXT"_s, u"05-Mar-26 09:00"_s},
                     {u"BANANA.TXT"_s, u"05-Mar-26 09:00"_s},
                     {u"APPLE.TXT"_s, u"05-Mar-26 09:00"_s}};
    ui.List1->setListing(listing);
    QCOMPARE(test::listedNames(ui.List1), (QStringList{u"CHERRY.TXT"_s, u"BANANA.TXT"_s, u"APPLE.TXT"_s}));
}

void TestArticleListWindow::listsRecentArticlesNewestFirstThenAll() {
    article(u"NEWS1.TXT"_s, "Network outage\r\n", 3);
    article(u"NEWS2.TXT"_s, "New printers\r\n", 1);
    article(u"NEWS3.TXT"_s, "Holiday hours\r\n", 29);
    article(u"OLDNEWS.TXT"_s, "Last month\r\n", 31);
    Form3* window = openNews();
    QCOMPARE(listedNames(window), (QStringList{u"NEWS2.TXT"_s, u"NEWS1.TXT"_s, u"NEWS3.TXT"_s}));
    QCOMPARE(window->controls().Label1->text(), u"Items in last  30 day(s):  3"_s);
    QCOMPARE(window->controls().List1->rowText(1).size(), 112);

    window->controls().Command3->click();
    QCOMPARE(listedNames(window),
             (QStringList{u"NEWS2.TXT"_s, u"NEWS1.TXT"_s, u"NEWS3.TXT"_s, u"OLDNEWS.TXT"_s}));
    QCOMPARE(window->controls().Label1->text(), u"Total items:  4"_s);
    QCOMPARE(window->windowTitle(), u"News in Detail"_s);
    QVERIFY(window->cursor().shape() != Qt::WaitCursor);
    QVERIFY(m_fixture->dialogs.messages.isEmpty());
}

void TestArticleListWindow::noticeBoardUsesItsPeriodAndHidesAllArticles_data() {
    QTest::addColumn<bool>("sameSettings"); // the news setting names the notice directory too
    QTest::addColumn<bool>("otherCase");    // opened with the notice directory in other letter case
    QTest::addColumn<bool>("asNoticeBoard");
    QTest::newRow("the notice directory") << false << false << true;
    QTest::newRow("news and notice settings name one directory") << true << false << true;
    QTest::newRow("the notice directory in other letter case") << false << true << false;
}

void TestArticleListWindow::noticeBoardUsesItsPeriodAndHidesAllArticles() {
    QFETCH(bool, sameSettings);
    QFETCH(bool, otherCase);
    QFETCH(bool, asNoticeBoard);
    AppState& state = m_fixture->state;
    const QString notice = state.settings.NoticeDirectory;
    test::writeFile(notice + u"/BIKES.TXT"_s, "Bike shed\r\n", kNow.addDays(-5));
    test::writeFile(notice + u"/CHOIR.TXT"_s, "Choir\r\n", kNow.addDays(-10));
    if (sameSettings)
        state.settings.NewsDirectory = notice;
    // The drives ignore letter case, so the other spelling lists the same files.
    QString opened = notice;
    if (otherCase)
        opened.replace(u"/notice"_s, u"/NOTICE"_s);
    Form3* window =
        m_fixture->director.showArticleList(sameSettings ? u"News in Detail"_s : u"Notice Board"_s, opened);
    QCOMPARE(window->controls().Command3->isHidden(), asNoticeBoard);
    QCOMPARE(window->controls().Label1->text(),
             asNoticeBoard ? u"Items in last  7 day(s):  1"_s : u"Items in last  30 day(s):  2"_s);
}

void TestArticleListWindow::emptyDirectoryCountsNothing() {
    Form3* window = openNews();
    QCOMPARE(window->controls().List1->count(), 0);
    QCOMPARE(window->controls().Label1->text(), u"Items in last  30 day(s):  0"_s);
    window->controls().Command3->click();
    QCOMPARE(window->controls().Label1->text(), u"Total items:  0"_s);
    QVERIFY(m_fixture->dialogs.messages.isEmpty());
}

void TestArticleListWindow::missingDirectoryOpensAnEmptyList() {
    const QString missing = m_fixture->path(u"gone"_s);
    Form3* window = m_fixture->director.showArticleList(u"News in Detail"_s, missing);
    QCOMPARE(m_fixture->dialogs.messages, QStringList{u"Directory "_s + missing + u" cannot be found"_s});
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->controls().List1->count(), 0);
    QCOMPARE(window->controls().Label1->text(), QString());
}

void TestArticleListWindow::removedDirectoryEmptiesTheList() {
    article(u"NEWS1.TXT"_s, "Network outage\r\n", 1);
    Form3* window = openNews();
    QCOMPARE(window->controls().List1->count(), 1);
    QVERIFY(QDir(m_news).removeRecursively());
    window->controls().Command3->click();
    QCOMPARE(m_fixture->dialogs.messages,
             QStringList{u"Directory "_s + m_news + u" still cannot be found"_s});
    QCOMPARE(m_fixture->dialogs.pointerWasBusy, QList<bool>{false});
    QCOMPARE(window->controls().List1->count(), 0);
    QCOMPARE(window->controls().Label1->text(), u"Items in last  30 day(s):  1"_s);
}

void TestArticleListWindow::displaysTheSelectedArticle_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("firstLine"); // of the article text window; empty: the path line
    QTest::addColumn<QString>("title");     // the line after it
    QTest::newRow("NEWS1.TXT") << u"NEWS1.TXT"_s << QString() << u"Network outage"_s;
    QTest::newRow("name longer than 12 characters")
        << u"quarterly-report.txt"_s << QString() << u"Quarterly report"_s;
    QTest::newRow("name with a blank in front") << u" lead.txt"_s << QString() << u"Leading blank"_s;
    QTest::newRow("the same name without it") << u"lead.txt"_s << QString() << u"No blank"_s;
    QTest::newRow("backslashes are part of the name")
        << u"d\\..\\outside.txt"_s << QString() << u"Backslashes"_s;
    QTest::newRow("no row selected") << QString() << u"File  cannot be opened Is a directory"_s << QString();
}

void TestArticleListWindow::displaysTheSelectedArticle() {
    QFETCH(QString, name);
    QFETCH(QString, firstLine);
    QFETCH(QString, title);
    article(u"NEWS1.TXT"_s, "Network outage\r\n", 1);
    article(u"quarterly-report.txt"_s, "Quarterly report\r\n", 2);
    article(u" lead.txt"_s, "Leading blank\r\n", 3);
    article(u"lead.txt"_s, "No blank\r\n", 4);
    article(u"d\\..\\outside.txt"_s, "Backslashes\r\n", 5);
    test::writeFile(m_fixture->path(u"outside.txt"_s), "Outside the directory\r\n");
    Form3* window = openNews();
    selectRow(window, name);
    // Whatever the main window chooses meanwhile, the list works on its own directory.
    m_fixture->state.CurrentDirectory = m_fixture->path(u"elsewhere"_s);
    window->controls().Command1->click();
    QCOMPARE(m_fixture->state.CurrentFile, name);
    Form4* text = m_fixture->director.articleText();
    QVERIFY(text && text->isVisible());
    QCOMPARE(text->directory(), m_news);
    QCOMPARE(text->file(), name);
    const QString shown = test::shownText(text->controls().Text1);
    QCOMPARE(shown.section(u"\r\n"_s, 0, 0), firstLine.isEmpty() ? joinPath(m_news, name) : firstLine);
    QCOMPARE(shown.section(u"\r\n"_s, 1, 1), title);
    QVERIFY(window->isVisible());
}

void TestArticleListWindow::doubleClickDisplaysTheArticle() {
    article(u"NEWS1.TXT"_s, "Network outage\r\n", 1);
    article(u"NEWS2.TXT"_s, "New printers\r\n", 2);
    Form3* window = openNews();
    ArticleListBox* list = window->controls().List1;
    const QPoint row = list->visualRect(list->model()->index(1, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
    QCOMPARE(m_fixture->state.CurrentFile, u"NEWS2.TXT"_s);
    QVERIFY(m_fixture->director.articleText());
    QCOMPARE(m_fixture->director.articleText()->file(), u"NEWS2.TXT"_s);
}

void TestArticleListWindow::printsTheArticleCutTo80Characters() {
    const QString line100 = u"0123456789"_s.repeated(10);
    article(u"LONG.TXT"_s, "Long lines\r\n" + line100.toLatin1() + "\r\nshort\r\n", 1);
    const QString pdf = m_fixture->printToPdf();
    Form3* window = openNews();
    selectRow(window, u"LONG.TXT"_s);
    window->controls().Command4->click();
    QCOMPARE(m_fixture->dialogs.messages,
             QStringList{u"The article has been sent to your default printer"_s});
    QCOMPARE(m_fixture->dialogs.pointerWasBusy, QList<bool>{false});
    QCOMPARE(m_fixture->state.CurrentFile, u"LONG.TXT"_s);
    const QList<test::PdfLine> lines = test::pdfLines(pdf);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0].text, u"Network News - file LONG.TXT"_s);
    QCOMPARE(lines[1].text, u"Long lines"_s);
    QCOMPARE(lines[2].text, line100.left(80));
    QCOMPARE(lines[3].text, u"short"_s);
    QVERIFY2(lines[0].height > lines[1].height * 1.1, "the heading is larger than the body");
}

void TestArticleListWindow::printFailuresAreReported_data() {
    QTest::addColumn<QString>("printer");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("message");
    QTest::newRow("no row selected") << u"pdf"_s << false << u"File cannot be opened"_s;
    QTest::newRow("no default printer") << u"none"_s << true << u"No default printer is available"_s;
    QTest::newRow("the printer refuses the job")
        << u"refusing"_s << true << u"The article could not be sent to your default printer"_s;
}

void TestArticleListWindow::printFailuresAreReported() {
    QFETCH(QString, printer);
    QFETCH(bool, selected);
    QFETCH(QString, message);
    article(u"NEWS1.TXT"_s, "Network outage\r\n", 1);
    RefusingPrinter refusing;
    QString pdf;
    if (printer == u"pdf"_s)
        pdf = m_fixture->printToPdf();
    else if (printer == u"refusing"_s)
        m_fixture->printer.target = &refusing;
    Form3* window = openNews();
    if (selected)
        selectRow(window, u"NEWS1.TXT"_s);
    window->controls().Command4->click();
    QCOMPARE(m_fixture->dialogs.messages, QStringList{message});
    QCOMPARE(m_fixture->dialogs.pointerWasBusy, QList<bool>{false});
    // A job dropped after a failed open leaves no heading page behind.
    if (!pdf.isEmpty())
        QVERIFY(!QFile::exists(pdf));
}

QTEST_MAIN(TestArticleListWindow)
#include "tst_articlelistwindow.moc"
