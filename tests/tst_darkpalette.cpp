// The windows under a dark colour scheme: the palette is the desktop's, set on the application before
// any window is built. Windows drawn on their own light grey keep dark text on it; the others follow
// the scheme. Judged on the drawn pixels, by the WCAG contrast of text against what it stands on.

#include "support/Pixels.h"
#include "support/ShownWindows.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace pbk;

namespace {

// A dark scheme as desktops ship one: light grey text on charcoal.
QPalette darkPalette() {
    QPalette dark;
    const QColor window(53, 53, 53);
    const QColor text(232, 232, 232);
    for (const auto& [role, colour] : {std::pair{QPalette::Window, window},
                                       {QPalette::WindowText, text},
                                       {QPalette::Base, QColor(35, 35, 35)},
                                       {QPalette::AlternateBase, window},
                                       {QPalette::Text, text},
                                       {QPalette::Button, window},
                                       {QPalette::ButtonText, text},
                                       {QPalette::BrightText, QColor(255, 255, 255)},
                                       {QPalette::Light, QColor(80, 80, 80)},
                                       {QPalette::Midlight, QColor(66, 66, 66)},
                                       {QPalette::Mid, QColor(40, 40, 40)},
                                       {QPalette::Dark, QColor(30, 30, 30)},
                                       {QPalette::Shadow, QColor(20, 20, 20)},
                                       {QPalette::Highlight, QColor(42, 130, 218)},
                                       {QPalette::HighlightedText, QColor(255, 255, 255)},
                                       {QPalette::ToolTipBase, window},
                                       {QPalette::ToolTipText, text},
                                       {QPalette::PlaceholderText, QColor(150, 150, 150)}})
        dark.setColor(role, colour);
    return dark;
}

} // namespace

class TestDarkPalette : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void everyLabelReadsOnWhatItStandsOn_data();
    void everyLabelReadsOnWhatItStandsOn();
};

void TestDarkPalette::initTestCase() {
    QApplication::setPalette(darkPalette());
}

void TestDarkPalette::cleanup() {
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestDarkPalette::everyLabelReadsOnWhatItStandsOn_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<int>("labels");
    const QColor grey(192, 192, 192);
    QTest::newRow("main window: status and description lines") << u"main"_s << grey << 3;
    QTest::newRow("status panel: strips, headings and values") << u"status"_s << grey << 8;
    QTest::newRow("About: name, information text, scan period") << u"about"_s << grey << 3;
    // These follow the scheme: its own background, its own text colour.
    QTest::newRow("feedback window follows the scheme")
        << u"feedback"_s << darkPalette().color(QPalette::Window) << 2;
    QTest::newRow("FAQ window follows the scheme") << u"faq"_s << darkPalette().color(QPalette::Window) << 1;
}

void TestDarkPalette::everyLabelReadsOnWhatItStandsOn() {
    QFETCH(QString, window);
    QFETCH(QColor, background);
    QFETCH(int, labels);
    test::ServiceFixture f;
    // A stamp of another day: today's is drawn in the red that the panel's definition asks for.
    f.state.LatestNewsStamp = u"05-Mar-96 14:07"_s;
    f.state.settings.SupportNumber = u"x4357"_s;
    std::unique_ptr<Form1> mainWindow;
    QWidget* shown = test::showWindow(f, mainWindow, window);
    if (mainWindow) {
        mainWindow->writeStatusLines();
        // The description line, as the pointer over the first picture button writes it.
        QTest::mouseMove(mainWindow->controls().Command3D1);
    }
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    const QImage image = shown->grab().toImage();
    QStringList unreadable;
    int judged = 0;
    for (const QLabel* label : shown->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().trimmed().isEmpty())
            continue;
        ++judged;
        const QRect region(label->mapTo(shown, QPoint(0, 0)) * image.devicePixelRatio(),
                           label->size() * image.devicePixelRatio());
        const QColor under = test::backgroundOf(image, region);
        const double contrast = test::strongestContrast(image, region);
        if (under != background || contrast < 4.5) {
            unreadable.append(
                u"%1 \"%2\": contrast %3 on %4"_s.arg(label->objectName(), label->text().left(30),
                                                      QString::number(contrast, 'f', 2), under.name()));
        }
    }
    QCOMPARE(judged, labels);
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u"; "_s)));

    f.director.closeAll();
    mainWindow.reset();
}

QTEST_MAIN(TestDarkPalette)
#include "tst_darkpalette.moc"
