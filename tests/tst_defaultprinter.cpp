// Prints through the system's default printer, as a user does. The test command makes a CUPS PDF queue
// (cups-pdf) the default printer where it can; what that queue prints is a PDF in its output folder,
// which this test reads back. Elsewhere the test skips and says why.

#include "platform/Printer.h"
#include "support/Pdf.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace pbk;

namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000))
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The size of the font that the line `text` of the PDF is set in, as pdftohtml (poppler-utils) reads
// it from the PDF's text runs.
std::optional<double> fontSizeOf(const QString& pdf, const QString& text) {
    const QString xml = run(u"pdftohtml"_s, {u"-xml"_s, u"-i"_s, u"-stdout"_s, u"-q"_s, pdf});
    QHash<QString, double> sizes;
    QRegularExpressionMatchIterator specs =
        QRegularExpression(uR"re(<fontspec id="(\d+)" size="([\d.]+)")re"_s).globalMatch(xml);
    while (specs.hasNext()) {
        const QRegularExpressionMatch spec = specs.next();
        sizes.insert(spec.captured(1), spec.captured(2).toDouble());
    }
    QRegularExpressionMatchIterator runs =
        QRegularExpression(uR"re(<text [^>]*font="(\d+)"[^>]*>(.*?)</text>)re"_s).globalMatch(xml);
    while (runs.hasNext()) {
        const QRegularExpressionMatch textRun = runs.next();
        if (textRun.captured(2).contains(text) && sizes.contains(textRun.captured(1)))
            return sizes.value(textRun.captured(1));
    }
    return std::nullopt;
}

// Where cups-pdf writes the PDFs of this user's jobs: its "Out" folder (with ${HOME} and ${USER} for this
// user) and its folder for anonymous jobs, from its configuration or its defaults.
QStringList cupsPdfFolders() {
    const passwd* user = ::getpwuid(::geteuid());
    const QString home = user ? QString::fromLocal8Bit(user->pw_dir) : QDir::homePath();
    const QString name = user ? QString::fromLocal8Bit(user->pw_name) : QString();
    QString out = u"${HOME}/PDF"_s;
    QString anonymous = u"/var/spool/cups-pdf/ANONYMOUS"_s;
    QFile config(u"/etc/cups/cups-pdf.conf"_s);
    if (config.open(QIODevice::ReadOnly)) {
        static const QRegularExpression setting(uR"(^\s*(Out|AnonDirName)\s+(\S.*?)\s*$)"_s);
        for (const QByteArray& line : config.readAll().split('\n')) {
            const QRegularExpressionMatch match = setting.match(QString::fromLocal8Bit(line));
            if (match.hasMatch())
                (match.captured(1) == u"Out"_s ? out : anonymous) = match.captured(2);
        }
    }
    out.replace(u"${HOME}"_s, home).replace(u"${USER}"_s, name);
    return {out, anonymous};
}

QSet<QString> pdfsIn(const QStringList& folders) {
    QSet<QString> files;
    for (const QString& folder : folders) {
        QDirIterator it(folder, {u"*.pdf"_s}, QDir::Files);
        while (it.hasNext())
            files.insert(it.next());
    }
    return files;
}

// The new PDF whose first line is the heading, once cups-pdf has written it whole.
QString printedPdf(const QStringList& folders, const QSet<QString>& before, const QString& heading) {
    for (const QString& file : pdfsIn(folders) - before) {
        const QList<test::PdfLine> lines = test::pdfLines(file);
        if (!lines.isEmpty() && lines.first().text == heading)
            return file;
    }
    return QString();
}

} // namespace

class TestDefaultPrinter : public QObject {
    Q_OBJECT
private slots:
    void printsAnArticleOnTheDefaultPrinter();
};

void TestDefaultPrinter::printsAnArticleOnTheDefaultPrinter() {
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull())
        QSKIP("No default printer: scripts/printer.sh sets up a CUPS PDF queue when the tests run as root on "
              "Debian");
    if (QStandardPaths::findExecutable(u"lp"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"lpstat"_s).isEmpty())
        QSKIP("The CUPS commands lp and lpstat are not installed");
    const QString queue = printer.printerName().section(u'/', 0, 0);
    if (!run(u"lpstat"_s, {u"-v"_s, queue}).contains(u"cups-pdf:"_s))
        QSKIP(qPrintable(u"The default printer %1 is not a cups-pdf queue, so what it prints cannot be "
                         "read back"_s.arg(queue)));

    QTemporaryDir dir;
    const QString name = u"PRN%1.TXT"_s.arg(QCoreApplication::applicationPid());
    const QString article =
        test::writeFile(dir.filePath(name), "Printer test\r\nSecond line of the body\r\nThird line\r\n");
    const QString heading = u"Network News - file "_s + name;
    const QStringList folders = cupsPdfFolders();
    const QSet<QString> before = pdfsIn(folders);

    QtPrinter defaultPrinter;
    QCOMPARE(printFile(defaultPrinter, heading, NativePath(article), 80), PrintResult::Sent);

    QString pdf;
    QTRY_VERIFY2_WITH_TIMEOUT(!(pdf = printedPdf(folders, before, heading)).isEmpty(),
                              qPrintable(u"no PDF with the heading in "_s + folders.join(u", "_s)), 60000);
    const QList<test::PdfLine> lines = test::pdfLines(pdf);
    const auto removePdf = qScopeGuard([&pdf] { QFile::remove(pdf); });
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0].text, heading);
    QCOMPARE(lines[1].text, u"Printer test"_s);
    QCOMPARE(lines[2].text, u"Second line of the body"_s);
    QCOMPARE(lines[3].text, u"Third line"_s);
    // The queue's converter gives its fonts boxes of its own, so the sizes are read from the PDF's text
    // runs rather than from the word boxes: the heading is set larger than the body.
    const std::optional<double> headingSize = fontSizeOf(pdf, heading);
    const std::optional<double> bodySize = fontSizeOf(pdf, u"Printer test"_s);
    QVERIFY2(headingSize && bodySize, "pdftohtml names the font of each line");
    QVERIFY2(*headingSize > *bodySize * 1.1, "the heading is larger than the body");
    // What the queue printed keeps inside margins of at least 15 mm, clear of any printer's unprintable
    // strip.
    const QString outside = test::lineOutsideMargins(lines);
    QVERIFY2(outside.isEmpty(), qPrintable(outside));
}

QTEST_MAIN(TestDefaultPrinter)
#include "tst_defaultprinter.moc"
