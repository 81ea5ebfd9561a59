// What the title bars show on a real X server: the test starts its own Xvfb and reads each window's
// title back from the X server, as a window manager does. Skips where Xvfb or xprop is missing.

#include "support/TestFiles.h"
#include "support/WindowFixture.h"
#include "windows/PBK1-1.h"
#include "windows/PBK1-2-1.h"
#include "windows/PBK1.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace pbk;

namespace {

pid_t g_server = -1;

// Starts Xvfb on a free display and points DISPLAY at it; false when it cannot run here.
bool startXServer() {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return false;
    g_server = ::fork();
    if (g_server < 0)
        return false;
    if (g_server == 0) {
        ::close(pipeFds[0]);
        // The server never outlives the test, and keeps none of its output open: a test that dies must
        // not leave CTest waiting on a pipe the server still holds.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int quiet = ::open("/dev/null", O_RDWR);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        const std::string fd = std::to_string(pipeFds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string display;
    char c = 0;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        display += c;
    ::close(pipeFds[0]);
    if (display.empty())
        return false;
    ::setenv("DISPLAY", (":" + display).c_str(), 1);
    return true;
}

// The title the X server holds for the window, as xprop prints it; nullopt when it cannot be read.
std::optional<QString> serverTitle(const QWidget* window) {
    QProcess xprop;
    xprop.start(u"xprop"_s, {u"-id"_s, QString::number(window->winId()), u"_NET_WM_NAME"_s});
    if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0)
        return std::nullopt;
    const QString output = QString::fromUtf8(xprop.readAllStandardOutput());
    const QRegularExpressionMatch match = QRegularExpression(u"= \"(.*)\""_s).match(output);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

} // namespace

class TestTitleBar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void emptyCaptionShowsNoProgramName();
    void mainWindowHandsOverItsWholeCaption();
};

void TestTitleBar::initTestCase() {
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("no X server could be started here (Xvfb missing)");
    if (QStandardPaths::findExecutable(u"xprop"_s).isEmpty())
        QSKIP("xprop (x11-utils) is missing");
}

void TestTitleBar::emptyCaptionShowsNoProgramName() {
    test::WindowFixture f;
    test::writeFile(f.path(u"NEWS1.TXT"_s), "Network outage\r\n");
    test::writeFile(f.path(u"motd"_s), "Today\r\n");
    f.state.settings.TodayFile = f.path(u"motd"_s);

    Form2* news = f.director.showTodayNews();
    Form4* text = f.director.showArticleText(f.dir.path(), u"NEWS1.TXT"_s);
    QVERIFY(QTest::qWaitForWindowExposed(news));
    QVERIFY(QTest::qWaitForWindowExposed(text));

    // A window with a caption shows it; the article text window's empty caption shows nothing, never
    // the program's name in its place.
    QTRY_COMPARE(serverTitle(news).value_or(u"?"_s), u"Today's News"_s);
    const std::optional<QString> title = serverTitle(text);
    QVERIFY(title);
    QVERIFY2(!title->contains(QCoreApplication::applicationName(), Qt::CaseInsensitive), qPrintable(*title));
    QCOMPARE(title->trimmed(), QString());
    f.director.closeAll();
}

void TestTitleBar::mainWindowHandsOverItsWholeCaption() {
    test::WindowFixture f;
    f.clock.moment = QDateTime(QDate(2026, 12, 22), QTime(8, 9));
    Form1 form(f.state, f.services, f.director);
    form.writeCaption();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The date and time are the point of the caption: the window manager gets all of it, however much of
    // it a narrow title bar can show.
    QTRY_COMPARE(serverTitle(&form).value_or(u"?"_s), u"Pelbrook 22-Dec/08:09"_s);
}

int main(int argc, char* argv[]) {
    // A window manager is not needed to read what a window asks its title bar to show.
    const bool server = QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty() ? false : startXServer();
    ::setenv("QT_QPA_PLATFORM", server ? "xcb" : "offscreen", 1);
    int status = 0;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(u"pelbrook"_s);
        TestTitleBar test;
        status = QTest::qExec(&test, argc, argv);
    }
    if (g_server > 0) {
        ::kill(g_server, SIGTERM);
        ::waitpid(g_server, nullptr, 0);
    }
    return status;
}

#include "tst_titlebar.moc"
