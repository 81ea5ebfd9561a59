#include "core/ArticleRows.h"
#include "platform/Paths.h"
#include "support/DrawnLayouts.h"
#include "support/Pdf.h"
#include "support/TestFiles.h"
#include "support/WindowChecks.h"
#include "support/WindowFixture.h"
#include "windows/PBK1-2-1.h"
#include "windows/PBK1-2.h"

#include <QApplication>
#include <QLocale>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <cstdlib>
#include <dlfcn.h>
#include <sys/inotify.h>
#include <unistd.h>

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

// The files of one directory that anything opened, as the kernel reports them (inotify), in order.
class OpenWatch {
public:
    explicit OpenWatch(const QString& directory)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(directory).constData(), IN_OPEN);
    }
    ~OpenWatch() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool isWatching() const { return m_fd >= 0; }
    // Every file opened since the watch began; "(lost count)" when the kernel's queue overflowed.
    const QStringList& opened() {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_Q_OVERFLOW)
                    m_opened.append(u"(lost count)"_s);
                else if (event->len > 0 && !(event->mask & IN_ISDIR))
                    m_opened.append(QFile::decodeName(event->name));
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return m_opened;
    }

private:
    int m_fd;
    QStringList m_opened;
};

// An environment variable set for as long as the guard lives.
struct SetVariable {
    SetVariable(const char* name, const QByteArray& value)
        : m_name(name) {
        if (!value.isEmpty())
            qputenv(name, value);
    }
    ~SetVariable() { qunsetenv(m_name); }
    SetVariable(const SetVariable&) = delete;
    SetVariable& operator=(const SetVariable&) = delete;

private:
    const char* m_name;
};

// The stamp of a moment as the rows show it, worked out apart from the program.
QString stampOf(const QDateTime& moment) {
    return QLocale::c().toString(moment, u"dd-MMM-yy hh:mm"_s);
}

QString expectedRow(const QDateTime& modified, const QString& title, const QString& name) {
    return stampOf(modified) + u"  "_s + title.leftJustified(83, u' ', true) + name.rightJustified(12);
}

// The rows that the list shows whole or in part.
QList<int> visibleRows(const ArticleListBox* list) {
    QList<int> rows;
    for (int row = 0; row < list->count(); ++row) {
        if (list->visualRect(list->model()->index(row, 0)).intersects(list->viewport()->rect()))
            rows.append(row);
    }
    return rows;
}

// A printer whose queue refuses every finished document.
class RefusingPrinter final : public Printer {
public:
    std::unique_ptr<PrintJob> begin() override {
        struct Job final : PrintJob {
            void setStyle(PrintStyle) override {}
            void printLine(const QString&) override {}
            bool end() override { return false; }
            void abandon() override {}
        };
        return std::make_unique<Job>();
    }
};

// A workstation without the "lp" command: nothing can print there.
class NoLpPrinter final : public Printer {
public:
    std::unique_ptr<PrintJob> begin() override { return nullptr; }
    PrintResult refusal() const override { return PrintResult::NoCommand; }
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
    void opensOnlyTheArticlesItShows();
    void anArticleDeletedAfterTheListingShowsNoTitle();
    void aListingCutShortSaysSo_data();
    void aListingCutShortSaysSo();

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
    QVERIFY(test::noWindowLeft());
}

void TestArticleListWindow::isDrawnAsDefined() {
    Form3* window = openNews();
    const Form3Definition& ui = window->controls();
    QCOMPARE(window->windowTitle(), u"News in Detail"_s);
    QVERIFY(test::wearsIcon(window, u":/pictures/moon-crescent.svg"_s));
    QCOMPARE(window->size(), test::drawnSize(window, u"Form3"_s));
    QCOMPARE(window->pos(), QPoint(twipsToPixels(window, 200), twipsToPixels(window, 600)));
    QCOMPARE(test::drawnMismatches(window, u"Form3"_s), QStringList());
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
    window->controls().Command1->click();
    Form4* text = m_fixture->director.articleText();
    QVERIFY(text && text->isVisible());
    QTRY_VERIFY(!text->reading());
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
    QVERIFY(m_fixture->director.articleText());
    QCOMPARE(m_fixture->director.articleText()->directory(), m_news);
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
    // Printing opens no article text window.
    QVERIFY(!m_fixture->director.articleText());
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
    QTest::newRow("no lp command") << u"no-lp"_s << true
                                   << u"Printing is not available (the lp command is missing)"_s;
    QTest::newRow("the file stops reading part-way")
        << u"pdf-cut-short"_s << true << u"The file could not be read - nothing was printed"_s;
    QTest::newRow("the printer refuses the job")
        << u"refusing"_s << true << u"The article could not be sent to your default printer"_s;
}

void TestArticleListWindow::printFailuresAreReported() {
    QFETCH(QString, printer);
    QFETCH(bool, selected);
    QFETCH(QString, message);
    article(u"NEWS1.TXT"_s, "Network outage\r\n", 1);
    RefusingPrinter refusing;
    NoLpPrinter noLp;
    QString pdf;
    if (printer.startsWith(u"pdf"_s))
        pdf = m_fixture->printToPdf();
    else if (printer == u"refusing"_s)
        m_fixture->printer.target = &refusing;
    else if (printer == u"no-lp"_s)
        m_fixture->printer.target = &noLp;
    Form3* window = openNews();
    if (selected)
        selectRow(window, u"NEWS1.TXT"_s);
    if (printer == u"pdf-cut-short"_s) {
        // As a share lost mid-print: the file opens, then its first read fails with an I/O error.
        const QString file = joinPath(m_news, u"NEWS1.TXT"_s);
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::link(u"/proc/self/mem"_s, file));
    }
    window->controls().Command4->click();
    QCOMPARE(m_fixture->dialogs.messages, QStringList{message});
    QCOMPARE(m_fixture->dialogs.pointerWasBusy, QList<bool>{false});
    // A job dropped after a failed open leaves no heading page behind.
    if (!pdf.isEmpty())
        QVERIFY(!QFile::exists(pdf));
}

// Five thousand articles, half of them older than the period: the window dates them all, but opens only
// the articles of the rows it paints, and the rows scrolled to later read theirs then.
void TestArticleListWindow::opensOnlyTheArticlesItShows() {
    constexpr int recent = 2500;
    QHash<QString, QDateTime> dates;
    QHash<QString, QString> titles;
    for (int i = 0; i < 2 * recent; ++i) {
        const QString name = u"network bulletin %1 for the second floor.txt"_s.arg(i, 4, 10, QChar(u'0'));
        // A quarter of an hour apart, the recent ones within 27 days; the others from 40 days back.
        const QDateTime modified =
            i < recent ? kNow.addSecs(-qint64(i) * 900 - 60) : kNow.addDays(-40 - i % 300);
        titles.insert(name, u"Bulletin %1 of the team"_s.arg(i));
        dates.insert(name, modified);
        test::writeFile(m_fixture->path(u"news/"_s + name), "  " + titles[name].toUtf8() + "  \r\nBody.\r\n",
                        modified);
    }
    // Alone on the oldest day of the period, so that it is the last row.
    const QString oldest = u"the oldest article within the period.txt"_s;
    dates.insert(oldest, kNow.addDays(-29));
    titles.insert(oldest, u"The oldest"_s);
    test::writeFile(m_fixture->path(u"news/"_s + oldest), "The oldest\r\n", dates[oldest]);

    OpenWatch watch(m_news);
    QVERIFY(watch.isWatching());
    Form3* window = openNews();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    ArticleListBox* list = window->controls().List1;
    QTRY_VERIFY(!watch.opened().isEmpty());
    QCOMPARE(window->controls().Label1->text(), u"Items in last  30 day(s):  2501"_s);

    // One screenful opened, each file once: the rows on show.
    QStringList shown;
    for (const int row : visibleRows(list))
        shown.append(list->fileName(row));
    QVERIFY(shown.size() > 5);
    QStringList opened = watch.opened();
    QVERIFY2(opened.size() < 60, qPrintable(QString::number(opened.size())));
    QCOMPARE(QSet<QString>(opened.begin(), opened.end()), QSet<QString>(shown.begin(), shown.end()));
    QCOMPARE(opened.size(), shown.size());
    for (const QString& name : shown)
        QCOMPARE(list->rowText(int(test::listedNames(list).indexOf(name))),
                 expectedRow(dates[name], titles[name], name));

    // Typing the oldest day finds its row by the stamp the row starts with, reading no title for the
    // search; scrolled there, the last rows read their titles, and they are their own.
    list->keyboardSearch(stampOf(dates[oldest]).left(9));
    QCOMPARE(list->currentIndex().row(), list->count() - 1);
    QTRY_VERIFY(watch.opened().contains(oldest));
    const QStringList names = test::listedNames(list);
    QCOMPARE(names.last(), oldest);
    const QList<int> bottom = visibleRows(list);
    QVERIFY(bottom.contains(list->count() - 1));
    for (const int row : bottom) {
        QVERIFY(watch.opened().contains(names[row]));
        QCOMPARE(list->rowText(row), expectedRow(dates[names[row]], titles[names[row]], names[row]));
    }
    // Nothing between the two screenfuls, and no article outside the period, was opened.
    QCOMPARE(watch.opened().size(), shown.size() + bottom.size());

    // All articles lists the old ones too; the rows it shows at the top are the newest again, which keep
    // the titles they read: nothing is opened a second time.
    const qsizetype readBefore = watch.opened().size();
    window->controls().Command3->click();
    QCOMPARE(window->controls().Label1->text(), u"Total items:  5001"_s);
    list->scrollToTop();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();
    const QStringList all = test::listedNames(list);
    for (const int row : visibleRows(list)) {
        QVERIFY(shown.contains(all[row]));
        QCOMPARE(list->rowText(row), expectedRow(dates[all[row]], titles[all[row]], all[row]));
    }
    QCOMPARE(watch.opened().size(), readBefore);
    QVERIFY(m_fixture->dialogs.messages.isEmpty());
}

// An article that is gone by the time its row is first shown shows the empty title, and the article text
// window then says that it cannot be opened.
void TestArticleListWindow::anArticleDeletedAfterTheListingShowsNoTitle() {
    QStringList written;
    for (int i = 0; i < 300; ++i) {
        const QString name = u"notice %1.txt"_s.arg(i, 3, 10, QChar(u'0'));
        written.append(article(name, "A notice\r\n", 1 + i / 20));
    }
    OpenWatch watch(m_news);
    Form3* window = openNews();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    ArticleListBox* list = window->controls().List1;
    QTRY_VERIFY(!watch.opened().isEmpty());
    const int last = list->count() - 1;
    const QString name = list->fileName(last);
    QVERIFY(!watch.opened().contains(name));
    QVERIFY(QFile::remove(m_news + u'/' + name));

    list->scrollToBottom();
    QTRY_VERIFY(visibleRows(list).contains(last));
    QCOMPARE(list->rowText(last),
             expectedRow(QFileInfo(written.first()).lastModified().addDays(-14), QString(), name));
    list->setCurrentRow(last);
    window->controls().Command1->click();
    Form4* text = m_fixture->director.articleText();
    QVERIFY(text);
    QTRY_VERIFY(!text->reading());
    QCOMPARE(text->controls().Text1->toPlainText(),
             u"File "_s + name + u" cannot be opened No such file or directory"_s);
}

void TestArticleListWindow::aListingCutShortSaysSo_data() {
    QTest::addColumn<QByteArray>("statusFails");    // the names whose status call fails with EIO hold this
    QTest::addColumn<QByteArray>("listingFailsAt"); // the directory's read fails with EIO at this name
    QTest::addColumn<bool>("incomplete");
    QTest::addColumn<int>("rows");
    QTest::newRow("the directory's read fails part-way")
        << QByteArray() << QByteArrayLiteral("unreachable") << true << -1;
    QTest::newRow("most names cannot be dated")
        << QByteArrayLiteral("unreachable") << QByteArray() << true << 5;
    QTest::newRow("one name cannot be dated") << QByteArrayLiteral("lost") << QByteArray() << false << 10;
    QTest::newRow("nothing fails") << QByteArray() << QByteArray() << false << 11;
}

// A share whose server stops answering part-way: the list shows what it got and says that it may lack
// articles; a single file that cannot be dated is passed over without a word.
void TestArticleListWindow::aListingCutShortSaysSo() {
    QFETCH(QByteArray, statusFails);
    QFETCH(QByteArray, listingFailsAt);
    QFETCH(bool, incomplete);
    QFETCH(int, rows);
    if (!::dlsym(RTLD_DEFAULT, "pbk_fault_shim_loaded"))
        QSKIP("the failing file system is not loaded (CTest runs this test with LD_PRELOAD set)");
    for (int i = 0; i < 4; ++i)
        article(u"news item %1.txt"_s.arg(i), "News\r\n", 1 + i);
    for (int i = 0; i < 6; ++i)
        article(u"unreachable item %1.txt"_s.arg(i), "Away\r\n", 2 + i);
    article(u"lost item.txt"_s, "Lost\r\n", 3);
    const SetVariable status("PBK_TEST_STATUS_FAILS", statusFails);
    const SetVariable listing("PBK_TEST_LISTING_FAILS_AT", listingFailsAt);
    const QString message =
        u"Directory "_s + m_news + u" could not be read completely - the list may be incomplete"_s;
    const QStringList messages = incomplete ? QStringList{message} : QStringList();

    Form3* window = openNews();
    QCOMPARE(m_fixture->dialogs.messages, messages);
    const int shown = window->controls().List1->count();
    if (rows >= 0)
        QCOMPARE(shown, rows);
    else
        QVERIFY(shown < 11);
    QCOMPARE(window->controls().Label1->text(), u"Items in last  30 day(s):  "_s + QString::number(shown));

    window->controls().Command3->click();
    QCOMPARE(m_fixture->dialogs.messages, messages + messages);
    QCOMPARE(m_fixture->dialogs.pointerWasBusy, QList<bool>(2 * messages.size(), false));
    QCOMPARE(window->controls().Label1->text(), u"Total items:  "_s + QString::number(shown));
}

QTEST_MAIN(TestArticleListWindow)
#include "tst_articlelistwindow.moc"
