#include "support/DrawnLayouts.h"
#include "support/Pdf.h"
#include "support/TestFiles.h"
#include "support/WindowFixture.h"
#include "windows/PBK1-2-1.h"
#include "windows/PBK1-5.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace pbk;

namespace {

const QString kTitle = u"Frequently Asked Questions"_s;

// File names with their contents.
using Files = QList<QPair<QString, QByteArray>>;

// A FAQ directory of its own beside the fixture's other files; the setting names it too.
struct FaqFixture : test::WindowFixture {
    FaqFixture() {
        faq = path(u"faq"_s);
        QDir().mkpath(faq);
        state.settings.FaqDirectory = faq;
    }

    void question(const QString& name, const QByteArray& text) { test::writeFile(faq + u'/' + name, text); }

    Form7* open() { return director.showFaq(kTitle, faq); }

    QString faq;
};

QStringList rowsOf(const Form7* form) {
    return test::listedTexts(form->controls().List1);
}

void select(Form7* form, const QString& row) {
    const QList<QListWidgetItem*> items = form->controls().List1->findItems(row, Qt::MatchExactly);
    QVERIFY2(items.size() == 1, qPrintable(row));
    form->controls().List1->setCurrentItem(items.first());
}

void searchFor(FaqFixture& f, Form7* form, const QString& text) {
    f.dialogs.inputs.append(text);
    form->controls().Command3->click();
}

// What the label showed each time it was painted, and whether its window showed the hourglass then.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QLabel* label)
        : m_label(label) {
        label->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_label && event->type() == QEvent::Paint) {
            texts.append(m_label->text());
            busy.append(m_label->window()->cursor().shape() == Qt::WaitCursor);
        }
        return false;
    }
    QStringList texts;
    QList<bool> busy;

private:
    QLabel* m_label;
};

} // namespace

class TestFaqWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void opensAsDrawn();
    void listsQuestionsAlphabetically_data();
    void listsQuestionsAlphabetically();
    void saysWhenTheServiceIsMissing();
    void searchesTitles_data();
    void searchesTitles();
    void narrowsAndClears();
    void cancelledOrEmptySearchChangesNothing_data();
    void cancelledOrEmptySearchChangesNothing();
    void searchesTheFullText();
    void clearSearchSaysWhenTheDirectoryIsGone();
    void displaysTheSelectedQuestion();
    void opensTheFileEachRowWasListedFrom();
    void nothingLooksSelectedUntilARowIs();
    void printsTheSelectedQuestion();
    void printSaysWhatWentWrong();
    void keepsItsOwnDirectoryAndTitle();
    void searchesTenThousandQuestions();
};

void TestFaqWindow::cleanup() {
    // Every test closes what it opened.
    QVERIFY(test::noWindowLeft());
}

void TestFaqWindow::opensAsDrawn() {
    FaqFixture f;
    f.question(u"FAQ1.TXT"_s, "Access\r\n");
    Form7* form = f.open();
    QVERIFY(form);
    const Form7Definition& ui = form->controls();
    QCOMPARE(form->windowTitle(), kTitle);
    QVERIFY(!form->windowIcon().isNull());
    // 15 twips are one pixel at 96 dots per inch: 7404 by 4164 twips are 494 by 278 pixels.
    QCOMPARE(form->logicalDpiX(), 96);
    QCOMPARE(twipsToPixels(form, 15), 1);
    QCOMPARE(twipsToPixels(form, 7404), 494);
    QCOMPARE(form->size(), QSize(494, 278));
    QCOMPARE(form->size(), test::drawnSize(form, u"Form7"_s));
    QCOMPARE(ui.List1->geometry(), QRect(8, 8, 369, 245));
    QCOMPARE(test::drawnMismatches(form, u"Form7"_s), QStringList());
    QCOMPARE(ui.Command1->text(), u"&Display full text"_s);
    QCOMPARE(ui.Command4->text(), u"&Print FAQ"_s);
    QCOMPARE(ui.Command3->text(), u"&Search"_s);
    QCOMPARE(ui.Command5->text(), u"&Clear search"_s);
    QCOMPARE(ui.Command2->text(), u"&Cancel"_s);
    QCOMPARE(ui.Check1->text(), u"Full text search"_s);
    QVERIFY(!ui.Check1->isChecked());
    QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);

    // The keyboard goes from the list to Print FAQ, Cancel, Display, Search, Clear search and the box.
    QCOMPARE(form->focusWidget(), ui.List1);
    const QList<QWidget*> stops{ui.List1,    ui.Command4, ui.Command2, ui.Command1,
                                ui.Command3, ui.Command5, ui.Check1};
    QList<QWidget*> order{ui.List1};
    for (QWidget* w = ui.List1->nextInFocusChain(); w != ui.List1 && order.size() < stops.size();
         w = w->nextInFocusChain()) {
        if (stops.contains(w))
            order.append(w);
    }
    QCOMPARE(order, stops);

    ui.Command2->click();
    QTRY_VERIFY(!f.director.faq());
}

void TestFaqWindow::listsQuestionsAlphabetically_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("label");
    QTest::newRow("padded titles") << Files{{u"FAQ2.TXT"_s, "  Printing  \r\nbody\r\n"},
                                            {u"FAQ1.TXT"_s, "Access\r\nbody\r\n"}}
                                   << QStringList{u"Access (FAQ1)"_s, u"Printing (FAQ2)"_s}
                                   << u"Questions asked:  2"_s;
    QTest::newRow("letter case ignored")
        << Files{{u"B.TXT"_s, "Banana\r\n"}, {u"A.TXT"_s, "apple\r\n"}, {u"C.TXT"_s, "cherry\r\n"}}
        << QStringList{u"apple (A)"_s, u"Banana (B)"_s, u"cherry (C)"_s} << u"Questions asked:  3"_s;
    QTest::newRow("empty file with an empty title")
        << Files{{u"FAQ1.TXT"_s, "Access\r\n"}, {u"FAQ9.TXT"_s, ""}}
        << QStringList{u" (FAQ9)"_s, u"Access (FAQ1)"_s} << u"Questions asked:  2"_s;
    QTest::newRow("no questions") << Files{} << QStringList{} << u"Questions asked:  0"_s;
}

void TestFaqWindow::listsQuestionsAlphabetically() {
    QFETCH(Files, files);
    QFETCH(QStringList, rows);
    QFETCH(QString, label);
    FaqFixture f;
    for (const auto& [name, text] : files)
        f.question(name, text);
    Form7* form = f.open();
    QCOMPARE(rowsOf(form), rows);
    QCOMPARE(form->controls().Label1->text(), label);
    QVERIFY(f.dialogs.messages.isEmpty());
    form->close();
}

void TestFaqWindow::saysWhenTheServiceIsMissing() {
    FaqFixture f;
    Form7* form = f.director.showFaq(kTitle, f.path(u"missing"_s));
    QVERIFY(form);
    QCOMPARE(f.dialogs.messages,
             QStringList{u"The Frequently Asked Questions service is not currently available"_s});
    QCOMPARE(f.dialogs.pointerWasBusy, QList<bool>{false});
    QCOMPARE(form->controls().List1->count(), 0);
    QCOMPARE(form->controls().Label1->text(), QString());
    QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
    form->close();
}

void TestFaqWindow::searchesTitles_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    QTest::newRow("one match keeps Search")
        << u"print"_s << QStringList{u"Printing (FAQ2)"_s} << u"Questions matching:  1"_s << u"&Search"_s;
    QTest::newRow("the file name is part of the row")
        << u"FAQ"_s << QStringList{u"Access (FAQ1)"_s, u"Printing (FAQ2)"_s} << u"Questions matching:  2"_s
        << u"&Narrow search"_s;
    QTest::newRow("across title and name")
        << u"s (faq"_s << QStringList{u"Access (FAQ1)"_s} << u"Questions matching:  1"_s << u"&Search"_s;
    QTest::newRow("nothing") << u"toner"_s << QStringList{} << u"Questions matching:  0"_s << u"&Search"_s;
    // Shown in capitals ("STRASSE"), matched as typed.
    QTest::newRow("a letter whose capital is two letters")
        << u"straße"_s << QStringList{u"Parking in der Straße (parking)"_s} << u"Questions matching:  1"_s
        << u"&Search"_s;
}

void TestFaqWindow::searchesTitles() {
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QFETCH(QString, label);
    QFETCH(QString, caption);
    FaqFixture f;
    f.question(u"FAQ2.TXT"_s, "  Printing  \r\nUse the colour queue.\r\n");
    f.question(u"FAQ1.TXT"_s, "Access\r\nAsk your manager.\r\n");
    f.question(u"MAIL.TXT"_s, "Mail\r\nEmpty the deleted items.\r\n");
    f.question(u"parking.txt"_s, "Parking in der Straße\r\nAsk at reception.\r\n");
    Form7* form = f.open();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    PaintWatch watch(form->controls().Label1);
    searchFor(f, form, text);

    QCOMPARE(f.dialogs.prompts, QStringList{u"Please enter a word or phrase to search titles for"_s});
    // While it searched the label named the text in capitals, under the hourglass.
    const qsizetype searching = watch.texts.indexOf(u"Searching for '"_s + text.toUpper() + u'\'');
    QVERIFY2(searching >= 0, qPrintable(watch.texts.join(u" | "_s)));
    QVERIFY(watch.busy.at(searching));
    QCOMPARE(rowsOf(form), rows);
    QCOMPARE(form->controls().Label1->text(), label);
    QCOMPARE(form->controls().Command3->text(), caption);
    QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(f.dialogs.messages.isEmpty());
    form->close();
}

void TestFaqWindow::narrowsAndClears() {
    FaqFixture f;
    f.question(u"FAQ1.TXT"_s, "How do I print?\r\n");
    f.question(u"FAQ2.TXT"_s, "Printer jammed\r\n");
    f.question(u"FAQ3.TXT"_s, "Printing in colour\r\n");
    f.question(u"FAQ4.TXT"_s, "Mailbox full\r\n");
    Form7* form = f.open();
    const QStringList full = rowsOf(form);
    QCOMPARE(full.size(), 4);

    searchFor(f, form, u"print"_s);
    QCOMPARE(rowsOf(form).size(), 3);
    QCOMPARE(form->controls().Command3->text(), u"&Narrow search"_s);

    // A row stays selected while a search keeps it.
    select(form, u"Printer jammed (FAQ2)"_s);
    searchFor(f, form, u"er"_s);
    QCOMPARE(rowsOf(form), (QStringList{u"Printer jammed (FAQ2)"_s}));
    QVERIFY(form->controls().List1->selectedRow());
    QCOMPARE(form->controls().List1->selectedRow()->text(), u"Printer jammed (FAQ2)"_s);
    QCOMPARE(form->controls().Command3->text(), u"&Narrow search"_s);

    searchFor(f, form, u"colour"_s);
    QCOMPARE(rowsOf(form), QStringList());
    QCOMPARE(form->controls().Label1->text(), u"Questions matching:  0"_s);
    QCOMPARE(form->controls().Command3->text(), u"&Narrow search"_s);

    form->controls().Check1->setChecked(true);
    form->controls().Command5->click();
    QCOMPARE(rowsOf(form), full);
    QCOMPARE(form->controls().Label1->text(), u"Questions asked:  4"_s);
    QCOMPARE(form->controls().Command3->text(), u"&Search"_s);
    QVERIFY(form->controls().Check1->isChecked());
    QCOMPARE(form->windowTitle(), kTitle);
    QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(f.dialogs.messages.isEmpty());
    form->close();
}

void TestFaqWindow::cancelledOrEmptySearchChangesNothing_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("cancelled") << false;
    QTest::newRow("confirmed empty") << true;
}

void TestFaqWindow::cancelledOrEmptySearchChangesNothing() {
    QFETCH(bool, answer);
    FaqFixture f;
    f.question(u"FAQ1.TXT"_s, "Access\r\n");
    f.question(u"FAQ2.TXT"_s, "Printing\r\n");
    Form7* form = f.open();
    searchFor(f, form, u"faq"_s);
    const QStringList rows = rowsOf(form);
    const QString label = form->controls().Label1->text();
    if (answer)
        f.dialogs.inputs.append(QString());
    form->controls().Command3->click();
    QCOMPARE(f.dialogs.prompts.size(), 2);
    QCOMPARE(rowsOf(form), rows);
    QCOMPARE(form->controls().Label1->text(), label);
    QCOMPARE(form->controls().Command3->text(), u"&Narrow search"_s);
    form->close();
}

void TestFaqWindow::searchesTheFullText() {
    FaqFixture f;
    f.question(u"FAQ1.TXT"_s, "Access\r\nAsk for the PrInTeR group.\r\n");
    f.question(u"FAQ2.TXT"_s, "Printing\r\nUse the colour queue.\r\n");
    f.question(u"FAQ3.TXT"_s, "Mail\r\nEmpty the deleted items.\r\n");
    f.question(u"FAQ4.TXT"_s, "Printers (HP)\r\nUse the printer paper.\r\n");
    f.question(u"GONE.TXT"_s, "Gone\r\nprinter\r\n");
    f.question(u"EMPTY.TXT"_s, "");
    Form7* form = f.open();
    QCOMPARE(rowsOf(form).size(), 6);
    QVERIFY(QFile::remove(f.faq + u"/GONE.TXT"_s));
    form->controls().Check1->setChecked(true);

    searchFor(f, form, u"print"_s);
    // The answer counts in any letter case, and so does the question; a file gone since the listing drops
    // out silently; the title's own parentheses do not change which file its row searches.
    QCOMPARE(rowsOf(form),
             (QStringList{u"Access (FAQ1)"_s, u"Printers (HP) (FAQ4)"_s, u"Printing (FAQ2)"_s}));
    QCOMPARE(form->controls().Label1->text(), u"Questions matching:  3"_s);
    QCOMPARE(form->controls().Command3->text(), u"&Narrow search"_s);
    QVERIFY(f.dialogs.messages.isEmpty());

    // The row text is not searched in this mode.
    searchFor(f, form, u"FAQ"_s);
    QCOMPARE(rowsOf(form), QStringList());
    form->close();
}

void TestFaqWindow::clearSearchSaysWhenTheDirectoryIsGone() {
    FaqFixture f;
    f.question(u"FAQ1.TXT"_s, "Access\r\n");
    f.question(u"FAQ2.TXT"_s, "Printing\r\n");
    Form7* form = f.open();
    searchFor(f, form, u"faq"_s);
    QVERIFY(QDir(f.faq).removeRecursively());
    form->controls().Command5->click();
    QCOMPARE(f.dialogs.messages, QStringList{u"Directory "_s + f.faq + u" cannot be found"_s});
    QCOMPARE(f.dialogs.pointerWasBusy, QList<bool>{false});
    QCOMPARE(form->controls().List1->count(), 0);
    QCOMPARE(form->controls().Label1->text(), u"Questions matching:  2"_s);
    QCOMPARE(form->controls().Command3->text(), u"&Search"_s);
    QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
    form->close();
}

void TestFaqWindow::displaysTheSelectedQuestion() {
    FaqFixture f;
    f.question(u"FAQ1.TXT"_s, "Printers (HP)\r\nUse the HP paper.\r\n");
    f.question(u"FAQ2.TXT"_s, "Printing\r\n");
    Form7* form = f.open();
    QVERIFY(QTest::qWaitForWindowExposed(form));

    // Nothing selected: nothing happens.
    form->controls().Command1->click();
    QVERIFY(!f.director.articleText());

    select(form, u"Printers (HP) (FAQ1)"_s);
    form->controls().Command1->click();
    QVERIFY(f.director.articleText());
    QCOMPARE(f.director.articleText()->directory(), f.faq);
    QCOMPARE(f.director.articleText()->file(), u"FAQ1.TXT"_s);

    // A double click on a row does the same.
    const SortedListBox* list = form->controls().List1;
    const QRect second = list->visualItemRect(list->item(1));
    // As the system delivers it: a click, then the double-click event.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(f.director.articleText()->directory(), f.faq);
    QCOMPARE(f.director.articleText()->file(), u"FAQ2.TXT"_s);
    QVERIFY(f.dialogs.messages.isEmpty());
    f.director.closeAll();
}

void TestFaqWindow::opensTheFileEachRowWasListedFrom() {
    // Names as a Linux share holds them: long, lower case, a blank in front, a backslash inside.
    FaqFixture f;
    f.question(u"network-printers.txt"_s, "Where are the network printers?\r\nOne on every floor.\r\n");
    f.question(u" lead.txt"_s, "Leading blank\r\nThe file with the blank.\r\n");
    f.question(u"lead.txt"_s, "No blank\r\nThe other file.\r\n");
    f.question(u"d\\..\\outside.txt"_s, "Backslashes\r\nStill in the directory.\r\n");
    test::writeFile(f.path(u"outside.txt"_s), "Outside\r\nSECRET\r\n");
    Form7* form = f.open();
    QCOMPARE(rowsOf(form),
             (QStringList{u"Backslashes (d\\..\\outside)"_s, u"Leading blank ( lead)"_s, u"No blank (lead)"_s,
                          u"Where are the network printers? (network-printers)"_s}));

    const QStringList expected{u"d\\..\\outside.txt"_s, u" lead.txt"_s, u"lead.txt"_s,
                               u"network-printers.txt"_s};
    for (int i = 0; i < expected.size(); ++i) {
        form->controls().List1->setCurrentRow(i);
        form->controls().Command1->click();
        QVERIFY(f.director.articleText());
        QTRY_VERIFY(!f.director.articleText()->reading());
        QCOMPARE(f.director.articleText()->file(), expected[i]);
        QVERIFY2(f.director.articleText()->controls().Text1->toPlainText().contains(
                     rowsOf(form)[i].section(u" ("_s, 0, 0)),
                 qPrintable(expected[i]));
    }
    f.director.articleText()->close();

    const QString pdf = f.printToPdf();
    form->controls().List1->setCurrentRow(3);
    form->controls().Command4->click();
    QCOMPARE(f.dialogs.messages, QStringList{u"The article has been sent to your default printer"_s});
    const QList<test::PdfLine> lines = test::pdfLines(pdf);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].text, u"Network News - file network-printers.txt"_s);
    QCOMPARE(lines[2].text, u"One on every floor."_s);

    form->controls().Check1->setChecked(true);
    searchFor(f, form, u"secret"_s);
    QCOMPARE(rowsOf(form), QStringList());
    form->controls().Command5->click();
    searchFor(f, form, u"floor"_s);
    QCOMPARE(rowsOf(form), QStringList{u"Where are the network printers? (network-printers)"_s});
    form->close();
}

void TestFaqWindow::nothingLooksSelectedUntilARowIs() {
    FaqFixture f;
    f.question(u"FAQ1.TXT"_s, "Access\r\n");
    f.question(u"FAQ2.TXT"_s, "Printing\r\n");
    Form7* form = f.open();
    QVERIFY(QTest::qWaitForWindowActive(form));
    SortedListBox* list = form->controls().List1;
    QCOMPARE(QApplication::focusWidget(), list);
    // What the screen shows of the first row in colour, inside the one-pixel outline that marks the row
    // with the keyboard focus: the text is black on white, so any coloured pixel there is the selection
    // colour or the style's focus rectangle, which is drawn in it.
    const auto highlighted = [list] {
        const QRect inside = list->visualItemRect(list->item(0)).adjusted(1, 1, -1, -1);
        const QImage image = list->viewport()->grab(inside).toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += QColor(image.pixel(x, y)).hsvSaturation() > 40;
        }
        return count;
    };
    QVERIFY(list->selectedItems().isEmpty());
    QCOMPARE(highlighted(), 0);
    list->setCurrentRow(0);
    QVERIFY(highlighted() > 0);
    form->controls().Command1->click();
    QVERIFY(f.director.articleText());
    f.director.closeAll();
}

void TestFaqWindow::printsTheSelectedQuestion() {
    FaqFixture f;
    const QByteArray longLine =
        "Open the file manager, choose Connect to Server, enter the share and tick Remember.";
    QVERIFY(longLine.size() > 80);
    f.question(u"FAQ1.TXT"_s, "Access\r\n" + longLine + "\r\nlast line\r\n");
    f.question(u"FAQ2.TXT"_s, "Printing\r\n");
    const QString pdf = f.printToPdf();
    Form7* form = f.open();
    select(form, u"Access (FAQ1)"_s);
    form->controls().Command4->click();

    QCOMPARE(f.dialogs.messages, QStringList{u"The article has been sent to your default printer"_s});
    QCOMPARE(f.dialogs.pointerWasBusy, QList<bool>{false});
    // Printing opens no article text window.
    QVERIFY(!f.director.articleText());
    const QList<test::PdfLine> lines = test::pdfLines(pdf);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0].text, u"Network News - file FAQ1.TXT"_s);
    QCOMPARE(lines[1].text, u"Access"_s);
    QCOMPARE(lines[2].text, QString::fromLatin1(longLine));
    QCOMPARE(lines[3].text, u"last line"_s);
    QVERIFY(lines[0].height > lines[1].height * 1.1);
    QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
    form->close();
}

void TestFaqWindow::printSaysWhatWentWrong() {
    FaqFixture f;
    f.question(u"FAQ1.TXT"_s, "Access\r\n");
    f.question(u"FAQ2.TXT"_s, "Printing\r\n");
    Form7* form = f.open();

    // No row selected: there is no file to open.
    form->controls().Command4->click();
    QVERIFY(!f.director.articleText());

    // No default printer: never a claim of success.
    select(form, u"Printing (FAQ2)"_s);
    form->controls().Command4->click();

    // The file went missing after the listing.
    const QString pdf = f.printToPdf();
    QVERIFY(QFile::remove(f.faq + u"/FAQ2.TXT"_s));
    form->controls().Command4->click();
    QVERIFY(!QFile::exists(pdf));

    QCOMPARE(f.dialogs.messages,
             (QStringList{u"File cannot be opened"_s, u"No default printer is available"_s,
                          u"File cannot be opened"_s}));
    QCOMPARE(f.dialogs.pointerWasBusy, (QList<bool>{false, false, false}));
    QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
    form->close();
}

void TestFaqWindow::keepsItsOwnDirectoryAndTitle() {
    FaqFixture f;
    f.question(u"FAQ1.TXT"_s, "Access\r\n");
    const QString news = f.path(u"news"_s);
    test::writeFile(news + u"/NEWS1.TXT"_s, "Outage\r\n");
    Form7* form = f.open();
    f.director.showArticleList(u"News in Detail"_s, news);

    form->controls().Command5->click();
    QCOMPARE(form->windowTitle(), kTitle);
    QCOMPARE(rowsOf(form), QStringList{u"Access (FAQ1)"_s});
    select(form, u"Access (FAQ1)"_s);
    form->controls().Command1->click();
    QVERIFY(f.director.articleText());
    QCOMPARE(f.director.articleText()->directory(), f.faq);
    f.director.closeAll();
}

void TestFaqWindow::searchesTenThousandQuestions() {
    FaqFixture f;
    QStringList expected;
    for (int i = 0; i < 10000; ++i) {
        const QString number = QString::number(i).rightJustified(5, u'0');
        const QString subject = i % 10 == 0 ? u"printing"_s : u"mail"_s;
        const QString title = (i % 2 ? u"Question "_s : u"question "_s) + number + u" about "_s + subject;
        f.question(u"Q"_s + number + u".TXT"_s, title.toUtf8() + "\r\nAnswer.\r\n");
        if (i % 10 == 0)
            expected.append(title + u" (Q"_s + number + u')');
    }
    Form7* form = f.open();
    QCOMPARE(form->controls().Label1->text(), u"Questions asked:  10000"_s);
    QCOMPARE(rowsOf(form).first(), u"question 00000 about printing (Q00000)"_s);
    QCOMPARE(rowsOf(form).last(), u"Question 09999 about mail (Q09999)"_s);

    searchFor(f, form, u"print"_s);
    QCOMPARE(rowsOf(form), expected);
    QCOMPARE(form->controls().Label1->text(), u"Questions matching:  1000"_s);
    form->close();
}

QTEST_MAIN(TestFaqWindow)
#include "tst_faqwindow.moc"
