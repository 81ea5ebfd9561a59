// The status panel under the X server's own pointer: the suite starts its own Xvfb and moves the pointer
// there as a mouse does (through XTest with xdotool, else by warping it), so the motion reaches the panel
// the way the server reports it, over whichever label or strip lies under it. Skips where Xvfb is missing.

#include "support/StatusPanelSpots.h"
#include "support/WindowChecks.h"
#include "support/WindowFixture.h"
#include "support/XServer.h"
#include "windows/FORM8.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace pbk;

namespace {

// Moves the server's pointer to a point of the screen and waits until the server reports it there.
bool movePointer(const QPoint& to) {
    if (!QStandardPaths::findExecutable(u"xdotool"_s).isEmpty()) {
        QProcess xdotool;
        xdotool.start(u"xdotool"_s, {u"mousemove"_s, QString::number(to.x()), QString::number(to.y())});
        if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0)
            return false;
    } else {
        QCursor::setPos(to);
    }
    return QTest::qWaitFor([&] { return QCursor::pos() == to; });
}

} // namespace

class TestStatusPointer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void closesWherePointedAt_data();
    void closesWherePointedAt();
};

void TestStatusPointer::initTestCase() {
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("no X server could be started here (Xvfb missing)");
}

void TestStatusPointer::cleanup() {
    QVERIFY(test::noWindowLeft());
}

void TestStatusPointer::closesWherePointedAt_data() {
    test::addStatusPanelSpots();
}

void TestStatusPointer::closesWherePointedAt() {
    QFETCH(QString, control);
    test::WindowFixture f;
    f.state.LatestNewsStamp = u"05-Mar-96 09:15"_s;
    // Away from where the panel opens, so that its opening is no movement over it.
    QVERIFY(movePointer(QPoint(900, 700)));
    Form8* form = f.director.showStatus();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const auto [target, inside] = test::statusPanelSpot(form, control);
    QVERIFY(target);
    QCOMPARE(form->childAt(target->mapTo(form, inside)), control.isEmpty() ? nullptr : target);

    // Moving about elsewhere leaves it open.
    QVERIFY(movePointer(QPoint(850, 650)));
    QCoreApplication::processEvents();
    QVERIFY(form->isVisible());

    QPointer<Form8> watched = form;
    QVERIFY(movePointer(target->mapToGlobal(inside)));
    QVERIFY(movePointer(target->mapToGlobal(inside + QPoint(2, 1))));
    QTRY_VERIFY(!form->isVisible());
    QVERIFY(watched);
    QCOMPARE(f.director.showStatus(), form);
    QVERIFY(!form->isVisible());
    f.director.closeAll();
}

int main(int argc, char* argv[]) {
    // No window manager: the panel has no frame, and the pointer is the server's alone.
    const test::XServer server;
    ::setenv("QT_QPA_PLATFORM", server.platform(), 1);
    QApplication application(argc, argv);
    TestStatusPointer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_statuspointer.moc"
