#include "platform/DateFormat.h"
#include "platform/Paths.h"
#include "support/ServiceFixture.h"
#include "support/StampLookups.h"
#include "support/WindowChecks.h"
#include "windows/PBK1.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace pbk;

namespace {

// The main window over the service files.
struct MainWindowFixture : test::ServiceFixture {
    // Member initialisers run before this body, so the form already exists when the file is
    // written. That does no harm, as only the row that points TodayFile here uses it, and it does
    // so at the click.
    MainWindowFixture() { test::writeFile(path(u"empty-motd"_s), {}); }

    // Built after the ServiceFixture base and destroyed before it, so the state, services and
    // director it is given outlive it.
    Form1 form{state, services, director};
};

// For every service window that comes up: whether the main window showed the hourglass at that moment.
class ShowWatcher : public QObject {
public:
    // Installed on the application rather than on one window, since the windows to watch do not
    // exist until the button is clicked.
    explicit ShowWatcher(const QWidget* main)
        : m_main(main) {
        qApp->installEventFilter(this);
    }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }

    QList<bool> busyAtShow;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Child widgets get Show events too, so isWindow() keeps the list to top-level windows,
        // and isWidgetType() must come before the cast. The cursor has to be read at this moment:
        // by the time click() returns it is the arrow again.
        if (event->type() == QEvent::Show && watched->isWidgetType() && watched != m_main &&
            static_cast<QWidget*>(watched)->isWindow())
            busyAtShow.append(m_main->cursor().shape() == Qt::WaitCursor);
        // The event is only observed; returning true would keep it from the window being shown.
        return false;
    }

private:
    const QWidget* m_main;
};

const QString newsAlert = u"Today's News has been updated - refer to the Pelbrook"_s;

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void commands_data();
    void commands();
    void feedbackTestCreatesAnEmptyFile();
    void userGuideWhoseLauncherFindsNoProgram_data();
    void userGuideWhoseLauncherFindsNoProgram();
    void descriptionLine_data();
    void descriptionLine();
    void updateWatchAlertsFromTheMainWindow();
    void clockTicksWhileTheWatchedShareHangs();
};

void TestMainWindow::cleanup() {
    // Runs after each row, when the test's local fixture is already gone, so it also checks that
    // destroying the fixture leaves no window behind.
    QVERIFY(test::noWindowLeft());
}

void TestMainWindow::commands_data() {
    QTest::addColumn<QString>("control");
    // The setting the control uses, relative to the fixture folder (or with a drive letter); empty: as set
    // up.
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("viewerStarts");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("window");
    // The list title the shared texts take; empty: they must keep their earlier values.
    QTest::addColumn<QString>("title");

    const QString news = u"Today's News is not currently available"_s;
    const QString detail = u"There are no Detail News files available"_s;
    const QString notice = u"There are no Notice Board files available"_s;
    const QString faq = u"There are no FAQ files available"_s;
    const QString feedback = u"The User Feedback service is not available"_s;
    const QString guide = u"The Network User Guide is not available"_s;

    QTest::newRow("Today's News") << u"Command3D1"_s << QString() << true << QString() << u"todayNews"_s
                                  << QString();
    // A file that exists but holds nothing still opens the window; the message is for a path that
    // is missing or is a directory.
    QTest::newRow("Today's News: empty file")
        << u"Command3D1"_s << u"empty-motd"_s << true << QString() << u"todayNews"_s << QString();
    QTest::newRow("Today's News: missing file")
        << u"Command3D1"_s << u"missing/motd"_s << true << news << QString() << QString();
    QTest::newRow("Today's News: a directory")
        << u"Command3D1"_s << u"news"_s << true << news << QString() << QString();

    QTest::newRow("News in Detail") << u"Command3D2"_s << QString() << true << QString() << u"articleList"_s
                                    << u"News in Detail"_s;
    QTest::newRow("News in Detail: directory without articles")
        << u"Command3D2"_s << u"empty"_s << true << QString() << u"articleList"_s << u"News in Detail"_s;
    QTest::newRow("News in Detail: missing directory")
        << u"Command3D2"_s << u"missing"_s << true << detail << QString() << QString();
    QTest::newRow("News in Detail: a file")
        << u"Command3D2"_s << u"motd"_s << true << detail << QString() << QString();

    QTest::newRow("Notice Board") << u"Command3D3"_s << QString() << true << QString() << u"articleList"_s
                                  << u"Notice Board"_s;
    // The drive letter keeps this path from being placed under the fixture folder.
    QTest::newRow("Notice Board: drive not available")
        << u"Command3D3"_s << u"z:\\news\\notice"_s << true << notice << QString() << QString();

    QTest::newRow("FAQ") << u"Command3D4"_s << QString() << true << QString() << u"faq"_s
                         << u"Frequently Asked Questions"_s;
    QTest::newRow("FAQ: missing directory")
        << u"Command3D4"_s << u"news/missing"_s << true << faq << QString() << QString();

    QTest::newRow("User Feedback") << u"Command3D5"_s << QString() << true << QString() << u"feedback"_s
                                   << QString();
    // Only the directory has to exist: a missing file in it still opens the window, while a
    // missing directory brings the message.
    QTest::newRow("User Feedback: missing file")
        << u"Command3D5"_s << u"news/comments/new.txt"_s << true << QString() << u"feedback"_s << QString();
    QTest::newRow("User Feedback: missing directory")
        << u"Command3D5"_s << u"missing/feedback.txt"_s << true << feedback << QString() << QString();
    QTest::newRow("User Feedback: a directory")
        << u"Command3D5"_s << u"news/comments"_s << true << feedback << QString() << QString();

    QTest::newRow("Network User Guide")
        << u"Command3D6"_s << QString() << true << QString() << QString() << QString();
    // The help file is not checked before the start, so the viewer is called with the missing path
    // and no message appears; only a failed start brings one.
    QTest::newRow("Network User Guide: missing help file still starts the viewer")
        << u"Command3D6"_s << u"guide/missing.html"_s << true << QString() << QString() << QString();
    QTest::newRow("Network User Guide: viewer cannot start")
        << u"Command3D6"_s << QString() << false << guide << QString() << QString();

    QTest::newRow("About") << u"Command8"_s << QString() << true << QString() << u"about"_s << QString();
}

void TestMainWindow::commands() {
    QFETCH(QString, control);
    QFETCH(QString, target);
    QFETCH(bool, viewerStarts);
    QFETCH(QString, message);
    QFETCH(QString, window);
    QFETCH(QString, title);

    MainWindowFixture f;
    Settings& s = f.state.settings;
    // Pointers into the live settings, so a row can redirect one before the click and the same
    // pointer gives the expected directory afterwards.
    const QHash<QString, QString*> settings{
        {u"Command3D1"_s, &s.TodayFile},       {u"Command3D2"_s, &s.NewsDirectory},
        {u"Command3D3"_s, &s.NoticeDirectory}, {u"Command3D4"_s, &s.FaqDirectory},
        {u"Command3D5"_s, &s.FeedbackFile},    {u"Command3D6"_s, &s.HelpFile},
    };
    // Null for Command8, which has no entry. A row for such a control must leave target and title
    // empty, because both lead to a dereference of this pointer.
    QString* const setting = settings.value(control);
    if (!target.isEmpty())
        *setting = hasDriveLetter(target) ? target : f.path(target);
    f.helpViewer.result = viewerStarts;
    auto* button = f.form.findChild<QAbstractButton*>(control);
    QVERIFY(button);

    ShowWatcher watcher(&f.form);
    button->click();

    QCOMPARE(f.dialogs.messages, message.isEmpty() ? QStringList() : QStringList{message});
    // One false for each message: the hourglass must be gone before a box appears. With no message
    // both lists are empty.
    QCOMPARE(f.dialogs.pointerWasBusy, QList<bool>(f.dialogs.messages.size(), false));
    QCOMPARE(f.openWindows(), window.isEmpty() ? QStringList() : QStringList{window});
    QCOMPARE(f.form.cursor().shape(), Qt::ArrowCursor);
    if (!title.isEmpty()) {
        // The window keeps its own copy; the list was built under the hourglass.
        const auto [ownTitle, ownDirectory] =
            window == u"faq"_s
                ? std::pair{f.director.faq()->title(), f.director.faq()->directory()}
                : std::pair{f.director.articleList()->title(), f.director.articleList()->directory()};
        QCOMPARE(ownTitle, title);
        QCOMPARE(ownDirectory, *setting);
        // value(0) gives false when no window was shown, so that case fails here instead of
        // reading past the end of the list.
        QCOMPARE(watcher.busyAtShow.value(0), true);
    }
    // Built after the row's target is applied, so it holds the redirected help file. Exactly one
    // call is expected even when the viewer reports failure, and none from other buttons.
    const QList<QStringList> viewerCalls{{s.HelpViewer, s.HelpFile}};
    QCOMPARE(f.helpViewer.calls, control == u"Command3D6"_s ? viewerCalls : QList<QStringList>());
}

void TestMainWindow::feedbackTestCreatesAnEmptyFile() {
    MainWindowFixture f;
    f.state.settings.FeedbackFile = f.path(u"news/comments/new.txt"_s);
    f.form.controls().Command3D5->click();
    QCOMPARE(test::readBytes(f.state.settings.FeedbackFile), QByteArray());
    // The comparison above cannot tell a null array from an empty one, so this confirms that the
    // click really created a regular file.
    QVERIFY(QFileInfo(f.state.settings.FeedbackFile).isFile());
    QVERIFY(f.director.feedback());
    QCOMPARE(f.dialogs.messages, QStringList());
}

// The real viewer start with a launcher that ends as xdg-open does: it starts, then finds no program for
// the file, or hands it on and ends well.
void TestMainWindow::userGuideWhoseLauncherFindsNoProgram_data() {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("no program for the type")
        << 3 << QStringList{u"The Network User Guide is not available"_s};
    QTest::newRow("the reader started") << 0 << QStringList();
}

void TestMainWindow::userGuideWhoseLauncherFindsNoProgram() {
    QFETCH(int, exitCode);
    QFETCH(QStringList, messages);
    MainWindowFixture f;
    f.state.settings.HelpViewer =
        test::writeFile(f.path(u"xdg-open"_s), "#!/bin/sh\nexit " + QByteArray::number(exitCode) + '\n');
    // The script needs the owner's execute permission to be started as a program. For exit code 3
    // it reads "#!/bin/sh" and then "exit 3".
    QFile::setPermissions(f.state.settings.HelpViewer,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ProgramHelpViewer viewer;
    // Swaps in the real viewer and keeps the fixture's other services, so messages still arrive in
    // f.dialogs.
    Services services{f.dialogs, f.clock, f.beeper, f.printer, viewer};
    Form1 form{f.state, services, f.director};
    form.controls().Command3D6->click();
    // The script ends on its own time after click() returns, so the messages are compared only
    // when no launcher is left running.
    QTRY_COMPARE(viewer.running(), 0);
    QCOMPARE(f.dialogs.messages, messages);
}

void TestMainWindow::descriptionLine_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("description");
    QTest::newRow("Today's News") << u"Command3D1"_s << u"Network News"_s;
    QTest::newRow("News in Detail") << u"Command3D2"_s << u"Detailed News"_s;
    QTest::newRow("Notice Board") << u"Command3D3"_s << u"Bulletin board"_s;
    QTest::newRow("FAQ") << u"Command3D4"_s << u"Frequently asked questions"_s;
    QTest::newRow("User Feedback") << u"Command3D5"_s << u"User feedback"_s;
    QTest::newRow("Network User Guide") << u"Command3D6"_s << u"Start Network Help"_s;
    QTest::newRow("About") << u"Command8"_s << u"About this program"_s;
    QTest::newRow("Exit empties the line") << u"Command7"_s << QString();
    // The labels do nothing with the pointer: the line keeps what the last button put there.
    QTest::newRow("latest-news line leaves the line") << u"Label1"_s << u"Frequently asked questions"_s;
    QTest::newRow("support line leaves the line") << u"Label2"_s << u"Frequently asked questions"_s;
    QTest::newRow("description line leaves the line") << u"Label3"_s << u"Frequently asked questions"_s;
    QTest::newRow("the rule is background") << u"Line1"_s << QString();
    QTest::newRow("background empties the line") << u"background"_s << QString();
}

// Real pointer movements through the window system: the pointer comes from outside the window.
void TestMainWindow::descriptionLine() {
    QFETCH(QString, control);
    QFETCH(QString, description);
    MainWindowFixture f;
    // Leaves room above and to the left of the window, so that the pointer can start outside it at
    // (-50, -50).
    f.form.move(300, 300);
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    QTest::mouseMove(&f.form, QPoint(-50, -50));
    // A text that no button writes, so the next check proves that entering the picture button
    // replaced it.
    f.form.controls().Label3->setText(u"You have administrator access"_s);
    // From a picture button onto the control.
    QTest::mouseMove(&f.form, f.form.controls().Command3D4->geometry().center());
    QCOMPARE(f.form.controls().Label3->text(), u"Frequently asked questions"_s);

    // A spot on bare background, given in twips (1440 to the inch): at 96 dots per inch about 57
    // and 73 pixels. The childAt check below fails if a control ever comes to lie there.
    QPoint point(twipsToPixels(&f.form, 850), twipsToPixels(&f.form, 1100));
    if (control != u"background"_s) {
        const QWidget* widget = f.form.findChild<QWidget*>(control);
        QVERIFY2(widget, qPrintable(control));
        // geometry() is relative to the parent, so this point is right only for controls placed
        // directly on the form.
        point = widget->geometry().center();
    } else {
        QCOMPARE(f.form.childAt(point), nullptr);
    }
    QTest::mouseMove(&f.form, point);
    QCOMPARE(f.form.controls().Label3->text(), description);
    // One pixel further on the same control: more movement there must not change the line.
    QTest::mouseMove(&f.form, point + QPoint(1, 0));
    QCOMPARE(f.form.controls().Label3->text(), description);
}

void TestMainWindow::updateWatchAlertsFromTheMainWindow() {
    MainWindowFixture f;
    int answers = 0;
    Form1 form(f.state, f.services, f.director, std::make_unique<test::CountedLookup>(answers));
    Settings& s = f.state.settings;
    s.ScanPeriod = 1;
    f.state.AdminMode = true;
    const QDateTime start(QDate(1996, 3, 5), QTime(9, 0));
    test::writeFile(s.TodayFile, "Printers down\r\n", start);
    test::writeFile(s.FeedbackFile, "A comment\r\n", start);
    // The stamp already known equals the file's time, so the first lookup finds no news and no box
    // appears.
    f.state.LatestNewsStamp = formatStamp(start);
    form.writeStatusLines();
    form.onTimer1Tick();
    QTRY_COMPARE(answers, 1);
    QCOMPARE(f.dialogs.messages, QStringList());

    // The news is now dated 09:01 and the feedback file 09:02, both later than the 09:00 of the
    // first lookup.
    test::writeFile(s.TodayFile, "Printers back\r\n", start.addSecs(60));
    test::writeFile(s.FeedbackFile, "A comment\r\nAnother\r\n", start.addSecs(120));
    QStringList linesAtAlert;
    // Runs while each box is up and notes the status line behind it. The tick made from inside
    // must not repeat an alert: the totals below stay at two messages and one beep.
    f.dialogs.onMessage = [&](const QString&) {
        linesAtAlert.append(form.controls().Label1->text());
        form.onTimer1Tick(); // the clock goes on ticking behind the box
    };
    form.onTimer1Tick();
    QTRY_COMPARE(answers, 2);
    QCOMPARE(f.dialogs.messages, (QStringList{newsAlert, u"The User Feedback file has been updated"_s}));
    QCOMPARE(f.beeper.beeps, 1);
    // The first box opens while the line still says 09:00; by the second, the line has been
    // rewritten to 09:01.
    QCOMPARE(linesAtAlert,
             (QStringList{u"Latest news: 05-Mar-96 09:00"_s, u"Latest news: 05-Mar-96 09:01"_s}));
    QCOMPARE(form.controls().Label1->text(), u"Latest news: 05-Mar-96 09:01"_s);
    QCOMPARE(f.state.LatestNewsStamp, u"05-Mar-96 09:01"_s);
}

// With the share of Today's News hanging, the main window stays live: its clock goes on writing the
// caption, and the news is announced once the share answers again.
void TestMainWindow::clockTicksWhileTheWatchedShareHangs() {
    MainWindowFixture f;
    // Declared before the form, so it outlives the lookup that calls into it.
    test::HangingStamps hanging;
    Form1 form(f.state, f.services, f.director, std::make_unique<ThreadedStampLookup>(hanging.stampOf()));
    Settings& s = f.state.settings;
    s.ScanPeriod = 1;
    const QDateTime start(QDate(1996, 3, 5), QTime(9, 0));
    test::writeFile(s.TodayFile, "Printers down\r\n", start);
    f.state.LatestNewsStamp = formatStamp(start);
    f.clock.moment = start;
    form.show();
    // Minutes pass quickly here.
    form.controls().Timer1->start(5);
    form.controls().Timer2->start(5);
    // The first lookup is now stuck, and everything up to release() happens while it waits.
    QTRY_COMPARE(hanging.calls(), 1);
    for (const int minute : {1, 2, 3}) {
        f.clock.moment = start.addSecs(60 * minute);
        QTRY_COMPARE(form.windowTitle(), clockCaption(f.clock.moment));
    }
    // Many ticks have passed with a scan period of 1, yet no second lookup was started beside the
    // stuck one.
    QCOMPARE(hanging.calls(), 1);
    QCOMPARE(f.dialogs.messages, QStringList());

    test::writeFile(s.TodayFile, "Printers back\r\n", start.addSecs(60));
    hanging.release();
    QTRY_COMPARE(f.dialogs.messages, QStringList{newsAlert});
    // Lookups go on after the release, so one hang does not end the watch.
    QTRY_VERIFY(hanging.calls() > 1);
    form.controls().Timer1->stop();
    form.controls().Timer2->stop();
}

// Windows and pointer events need a full QApplication, which this macro creates.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
