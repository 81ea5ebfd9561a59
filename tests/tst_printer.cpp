#include "platform/Printer.h"
#include "support/Fakes.h"
#include "support/Pdf.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QPageSize>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace pbk;

class TestPrinter : public QObject {
    Q_OBJECT
private slots:
    void printsHeadingAndLinesInOrder();
    void cutsLinesOnlyWhenAsked();
    void startsANewPageWhenOneIsFull();
    void startsInsideOrdinaryMargins();
    void wrapsAtTheMarginAndNeverCuts_data();
    void wrapsAtTheMarginAndNeverCuts();
    void dropsTheJobWhenTheFileCannotBeOpened();
    void dropsTheJobWhenTheFileFailsMidRead();
    void saysWhenThereIsNoPrinter();
    void saysWhenTheLpCommandIsMissing();

private:
    QTemporaryDir m_dir;
};

void TestPrinter::printsHeadingAndLinesInOrder() {
    const QString article =
        test::writeFile(m_dir.filePath(u"NEWS1.TXT"_s), "Network outage\r\nSaturday 08:00\r\n");
    const QString pdf = m_dir.filePath(u"order.pdf"_s);
    QtPrinter printer(pdf);
    QCOMPARE(printFile(printer, u"Network News - file NEWS1.TXT"_s, NativePath(article)), PrintResult::Sent);
    const QList<test::PdfLine> lines = test::pdfLines(pdf);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].text, u"Network News - file NEWS1.TXT"_s);
    QCOMPARE(lines[1].text, u"Network outage"_s);
    QCOMPARE(lines[2].text, u"Saturday 08:00"_s);
    QVERIFY2(lines[0].height > lines[1].height * 1.1, "the heading is larger than the body");
}

void TestPrinter::cutsLinesOnlyWhenAsked() {
    const QByteArray longLine = QByteArray("0123456789").repeated(10);
    const QString article = test::writeFile(m_dir.filePath(u"LONG.TXT"_s), longLine + "\r\n");
    const QString cut = m_dir.filePath(u"cut.pdf"_s);
    QtPrinter cutting(cut);
    QCOMPARE(printFile(cutting, u"Heading"_s, NativePath(article), 80), PrintResult::Sent);
    QCOMPARE(test::pdfLines(cut).value(1).text, QString::fromLatin1(longLine.left(80)));
}

void TestPrinter::startsANewPageWhenOneIsFull() {
    QByteArray text;
    for (int i = 1; i <= 150; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    const QString article = test::writeFile(m_dir.filePath(u"MANY.TXT"_s), text);
    const QString pdf = m_dir.filePath(u"pages.pdf"_s);
    QtPrinter printer(pdf);
    QCOMPARE(printFile(printer, u"Heading"_s, NativePath(article)), PrintResult::Sent);
    const QList<test::PdfLine> lines = test::pdfLines(pdf);
    QCOMPARE(lines.size(), 151);
    QCOMPARE(lines.last().text, u"line 150"_s);
    QVERIFY(lines.last().page > 1);

    // Every line keeps inside the margins, and a page is full before the next one starts: its last line
    // ends less than two body lines above the bottom margin.
    const QString outside = test::lineOutsideMargins(lines);
    QVERIFY2(outside.isEmpty(), qPrintable(outside));
    const double lineHeight = lines[2].top - lines[1].top;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        if (lines[i + 1].page == lines[i].page)
            continue;
        QCOMPARE(lines[i + 1].text, u"line %1"_s.arg(i + 1));
        const double room = lines[i].pageHeight - test::kLeastMarginPoints - lines[i].bottom;
        QVERIFY2(room < 2 * lineHeight,
                 qPrintable(u"page %1 ends %2 points early"_s.arg(lines[i].page).arg(room)));
    }
}

void TestPrinter::startsInsideOrdinaryMargins() {
    const QString article = test::writeFile(m_dir.filePath(u"MARGIN.TXT"_s), "Network outage\r\n");
    const QString pdf = m_dir.filePath(u"margins.pdf"_s);
    QtPrinter printer(pdf);
    QCOMPARE(printFile(printer, u"Network News - file MARGIN.TXT"_s, NativePath(article)), PrintResult::Sent);
    const QList<test::PdfLine> lines = test::pdfLines(pdf);
    QCOMPARE(lines.size(), 2);
    // The heading starts at the corner of 15 mm margins, which every printer can print, and no further in.
    const double margin = test::kLeastMarginPoints;
    QVERIFY2(lines[0].left >= margin - 0.1 && lines[0].left < margin + 1,
             qPrintable(QString::number(lines[0].left)));
    QVERIFY2(lines[0].top >= margin - 0.1 && lines[0].top < margin + 4,
             qPrintable(QString::number(lines[0].top)));
    QCOMPARE(lines[1].left, lines[0].left);
}

// The file's lines print in Liberation Mono at 10 points: 80 of the widest letter fit on one printed line of
// A4 and of Letter, and a line printed whole that is wider than the page goes on over the next printed
// lines, every character of it inside the margins.
void TestPrinter::wrapsAtTheMarginAndNeverCuts_data() {
    QTest::addColumn<QPageSize>("page");
    QTest::addColumn<double>("pageWidth"); // in points
    QTest::newRow("A4") << QPageSize(QPageSize::A4) << 595.3;
    QTest::newRow("Letter") << QPageSize(QPageSize::Letter) << 612.0;
}

void TestPrinter::wrapsAtTheMarginAndNeverCuts() {
    QFETCH(QPageSize, page);
    QFETCH(double, pageWidth);
    const QByteArray wide = QByteArray(80, 'W');
    const QByteArray digits = QByteArray("0123456789").repeated(20);
    const QString article =
        test::writeFile(m_dir.filePath(u"WIDE.TXT"_s), wide + "\r\n" + digits + "\r\nend\r\n");
    const QString pdf = m_dir.filePath(u"wide.pdf"_s);
    QtPrinter printer(pdf, page);
    QCOMPARE(printFile(printer, u"Heading"_s, NativePath(article)), PrintResult::Sent);
    const QList<test::PdfLine> lines = test::pdfLines(pdf);
    QVERIFY(lines.size() >= 5);
    QCOMPARE(qRound(lines[0].pageWidth), qRound(pageWidth));
    QCOMPARE(lines[1].text, QString::fromLatin1(wide));
    QString rejoined;
    for (qsizetype i = 2; i + 1 < lines.size(); ++i)
        rejoined += lines[i].text;
    QCOMPARE(rejoined, QString::fromLatin1(digits));
    QCOMPARE(lines.last().text, u"end"_s);
    const QString outside = test::lineOutsideMargins(lines);
    QVERIFY2(outside.isEmpty(), qPrintable(outside));
    // The rows of the long line start at the margin, each filled to within a character of the right one.
    const double characterWidth = (lines[1].right - lines[1].left) / 80;
    QVERIFY2(lines[2].right > pageWidth - test::kLeastMarginPoints - 1.5 * characterWidth,
             qPrintable(QString::number(lines[2].right)));
    QCOMPARE(lines[3].left, lines[2].left);

    QProcess fonts;
    fonts.start(u"pdffonts"_s, {pdf});
    QVERIFY(fonts.waitForFinished(30000));
    QVERIFY2(fonts.readAllStandardOutput().contains("LiberationMono"), "the body is not in Liberation Mono");
}

void TestPrinter::dropsTheJobWhenTheFileCannotBeOpened() {
    const QString pdf = m_dir.filePath(u"dropped.pdf"_s);
    QtPrinter printer(pdf);
    QCOMPARE(printFile(printer, u"Heading"_s, NativePath(m_dir.filePath(u"missing.txt"_s))),
             PrintResult::CannotOpen);
    QVERIFY(!QFile::exists(pdf));
}

void TestPrinter::dropsTheJobWhenTheFileFailsMidRead() {
    // A file that opens as a regular file and then fails to read, as a share lost mid-print does: the
    // process's own memory file answers the first read at offset 0 with an I/O error.
    const QString pdf = m_dir.filePath(u"cut-short.pdf"_s);
    QtPrinter printer(pdf);
    QCOMPARE(printFile(printer, u"Heading"_s, NativePath(u"/proc/self/mem"_s)), PrintResult::ReadFailed);
    QVERIFY(!QFile::exists(pdf));
}

void TestPrinter::saysWhenThereIsNoPrinter() {
    test::NoPrinter printer;
    QCOMPARE(printFile(printer, u"Heading"_s, NativePath(m_dir.filePath(u"missing.txt"_s))),
             PrintResult::NoPrinter);
}

// The default printer's jobs go to "lp" (package cups-client): on a PATH without it nothing can print,
// whatever printers CUPS knows, and the user is told why.
void TestPrinter::saysWhenTheLpCommandIsMissing() {
    QTemporaryDir emptyBin;
    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
    qputenv("PATH", QFile::encodeName(emptyBin.path()));
    const QString article = test::writeFile(m_dir.filePath(u"NEWS1.TXT"_s), "Network outage\r\n");
    QtPrinter printer;
    const PrintResult result = printFile(printer, u"Heading"_s, NativePath(article));
    QCOMPARE(result, PrintResult::NoCommand);
}

QTEST_MAIN(TestPrinter)
#include "tst_printer.moc"
