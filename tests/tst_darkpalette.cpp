// The windows under a dark colour scheme: the palette is the desktop's, set on the application before
// any window is built. Windows drawn on their own light grey keep dark text on it; the others follow
// the scheme, and a selected row reads in it as in the light one. Judged on the drawn pixels, by the WCAG
// contrast of text against what it stands on.

#include "support/Pixels.h"
#include "support/ShownWindows.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPalette>
#include <QScopeGuard>
#include <QStyle>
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

// A palette with the selection colours replaced, all else as in the given one.
QPalette withSelection(QPalette palette, const QColor& highlight, const QColor& highlightedText) {
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, highlightedText);
    return palette;
}

} // namespace

class TestDarkPalette : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void everyLabelReadsOnWhatItStandsOn_data();
    void everyLabelReadsOnWhatItStandsOn();
    void selectedRowReadsInEitherScheme_data();
    void selectedRowReadsInEitherScheme();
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

void TestDarkPalette::selectedRowReadsInEitherScheme_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QPalette>("palette");
    const QPalette light = QApplication::style()->standardPalette();
    const std::pair<const char*, QPalette> schemes[] = {
        {"light scheme, the style's own", light},
        {"dark scheme", darkPalette()},
        // What a desktop theme that sets no selection colours leaves: the style's blue, light text.
        {"dark scheme keeping the style's blue",
         withSelection(darkPalette(), light.color(QPalette::Highlight), QColor(238, 238, 236))},
        {"light scheme, pale blue under white", withSelection(light, QColor(120, 180, 240), Qt::white)},
        {"light scheme, pale blue under black", withSelection(light, QColor(153, 193, 241), Qt::black)},
    };
    for (const auto& [scheme, palette] : schemes) {
        QTest::newRow(qPrintable(u"FAQ, %1"_s.arg(QLatin1StringView(scheme)))) << u"faq"_s << palette;
        QTest::newRow(qPrintable(u"article list, %1"_s.arg(QLatin1StringView(scheme))))
            << u"newsList"_s << palette;
    }
}

void TestDarkPalette::selectedRowReadsInEitherScheme() {
    QFETCH(QString, window);
    QFETCH(QPalette, palette);
    QApplication::setPalette(palette);
    const auto restore = qScopeGuard([] { QApplication::setPalette(darkPalette()); });
    test::ServiceFixture f;
    std::unique_ptr<Form1> mainWindow;
    QWidget* shown = test::showWindow(f, mainWindow, window);
    QVERIFY(QTest::qWaitForWindowActive(shown));
    auto* list = shown->findChild<QListView*>(u"List1"_s);
    QVERIFY(list);
    QCOMPARE(QApplication::focusWidget(), list);
    QVERIFY(list->model()->rowCount() > 0);
    const QModelIndex first = list->model()->index(0, 0);
    list->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);

    const QImage image = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The rows of the article list run on past its right edge.
    const QRect row = QRect(list->visualRect(first).topLeft() * image.devicePixelRatio(),
                            list->visualRect(first).size() * image.devicePixelRatio()) &
                      image.rect();
    const QColor under = test::backgroundOf(image, row);
    // Drawn selected: not on the list's own background.
    QVERIFY2(test::contrastRatio(under, palette.color(QPalette::Base)) > 1.5, qPrintable(under.name()));
    // The text's full-strength strokes against every pixel of the selection above and below it, where no
    // stroke is: the shades of a gradient, lightest and darkest, included.
    const QColor text = [&] {
        QColor strongest = under;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x <= row.right(); ++x) {
                const QColor pixel = QColor::fromRgb(image.pixel(x, y));
                if (test::contrastRatio(pixel, under) > test::contrastRatio(strongest, under))
                    strongest = pixel;
            }
        }
        return strongest;
    }();
    double weakest = 21;
    int bare = 0;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        QList<QColor> line;
        for (int x = row.left(); x <= row.right(); ++x)
            line.append(QColor::fromRgb(image.pixel(x, y)));
        if (std::any_of(line.begin(), line.end(),
                        [&](const QColor& pixel) { return test::contrastRatio(pixel, under) > 1.5; }))
            continue;
        ++bare;
        for (const QColor& pixel : line)
            weakest = std::min(weakest, test::contrastRatio(pixel, text));
    }
    QVERIFY(bare >= 2);
    QVERIFY2(weakest >= 4.5, qPrintable(u"text %1 on the selection %2: %3:1 at the weakest"_s.arg(
                                 text.name(), under.name(), QString::number(weakest, 'f', 2))));

    f.director.closeAll();
    mainWindow.reset();
}

QTEST_MAIN(TestDarkPalette)
#include "tst_darkpalette.moc"
