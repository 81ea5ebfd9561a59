#include "platform/Printer.h"
#include "support/Fakes.h"
#include "support/Pdf.h"
#include "support/TestFiles.h"

#include <QApplication>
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
    void dropsTheJobWhenTheFileCannotBeOpened();
    void dropsTheJobWhenTheFileFailsMidRead();
    void saysWhenThereIsNoPrinter();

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
    QCOMPARE(printResultMessage(PrintResult::ReadFailed, articlePrintMessages()),
             u"The file could not be read - nothing was printed"_s);
}

void TestPrinter::saysWhenThereIsNoPrinter() {
    test::NoPrinter printer;
    QCOMPARE(printFile(printer, u"Heading"_s, NativePath(m_dir.filePath(u"missing.txt"_s))),
             PrintResult::NoPrinter);
}

QTEST_MAIN(TestPrinter)
#include "tst_printer.moc"
