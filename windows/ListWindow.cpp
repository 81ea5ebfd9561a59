#include "windows/ListWindow.h"

#include "platform/FileWork.h"
#include "platform/LineReader.h"
#include "platform/Paths.h"
#include "platform/TextDocument.h"
#include "windows/PrintMessages.h"

#include <QFutureWatcher>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace pbk {

namespace {

// How many pieces of work hold a window's hourglass.
constexpr const char* kBusyWork = "pbkBusyWork";

int busyWork(const QWidget* window) {
    return window->property(kBusyWork).toInt();
}

// A listed file as read for printing: the lines, cut to the columns that print.
struct PrintableFile {
    bool opened = false;
    bool readFailed = false;
    QStringList lines;
    qint64 notRead = 0;
};

PrintableFile readPrintableFile(const QString& directory, const QString& name, qsizetype maxColumns) {
    PrintableFile file;
    LineReader reader(NativePath::fromConfigured(directory).entry(name));
    reader.setReadLimit(kLongestShownText);
    file.opened = reader.isOpen();
    QString line;
    while (file.opened && reader.readLine(line))
        file.lines.append(maxColumns > 0 ? line.left(maxColumns) : line);
    file.readFailed = reader.readFailed();
    file.notRead = reader.bytesNotRead();
    return file;
}

// The heading, then the file's lines. A file that did not open, or stopped reading part-way, drops the
// job, so that no stray heading page comes out and a cut-short document is never reported as sent.
PrintResult printFileLines(Printer& printer, const QString& name, const PrintableFile& file) {
    std::unique_ptr<PrintJob> job = printer.begin();
    if (!job)
        return printer.refusal();
    job->setStyle(PrintStyle::Heading);
    job->printLine(u"Network News - file "_s + name);
    job->setStyle(PrintStyle::Body);
    if (!file.opened || file.readFailed) {
        job->abandon();
        return file.opened ? PrintResult::ReadFailed : PrintResult::CannotOpen;
    }
    for (const QString& line : file.lines)
        job->printLine(line);
    // As much as a text window shows, and the line that says the rest is not.
    if (file.notRead > 0)
        job->printLine(notShownLine(file.notRead));
    return job->end() ? PrintResult::Sent : PrintResult::Failed;
}

} // namespace

void printListedFile(QWidget* window, Services& services, const QString& directory, const QString& name,
                     qsizetype maxColumns) {
    beginBusyWork(window);
    const PrintResult result =
        printFileLines(services.printer, name, readPrintableFile(directory, name, maxColumns));
    endBusyWork(window);
    showMessage(window, services, printResultMessage(result, articlePrintMessages()));
}

void startPrintingListedFile(QWidget* window, Services& services, const QString& directory,
                             const QString& name, qsizetype maxColumns) {
    beginBusyWork(window);
    auto* reading = new QFutureWatcher<PrintableFile>(window);
    QObject::connect(reading, &QFutureWatcherBase::finished, window, [window, &services, name, reading] {
        reading->deleteLater();
        const PrintResult result = printFileLines(services.printer, name, reading->result());
        endBusyWork(window);
        showMessage(window, services, printResultMessage(result, articlePrintMessages()));
    });
    reading->setFuture(runFileWork(readPrintableFile, directory, name, maxColumns));
}

void beginBusyWork(QWidget* window) {
    const int running = busyWork(window);
    if (running == 0)
        window->setCursor(Qt::WaitCursor);
    window->setProperty(kBusyWork, running + 1);
}

void endBusyWork(QWidget* window) {
    const int running = std::max(0, busyWork(window) - 1);
    window->setProperty(kBusyWork, running);
    if (running == 0)
        window->unsetCursor();
}

void showMessage(QWidget* window, Services& services, const QString& text) {
    window->unsetCursor();
    // The box waits for the user while the window's work goes on; the window may be closed meanwhile.
    const QPointer<QWidget> guard(window);
    services.dialogs.message(window, text);
    if (guard && busyWork(window) > 0)
        window->setCursor(Qt::WaitCursor);
}

QString directoryNotFound(const QString& directory, bool again) {
    return u"Directory "_s + directory + (again ? u" still cannot be found"_s : u" cannot be found"_s);
}

} // namespace pbk
