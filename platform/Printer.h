#pragma once

#include "platform/Paths.h"

#include <QString>

#include <memory>

namespace pbk {

// One printed document: lines go down the page in the current font size, a full page starts the next.
class PrintJob {
public:
    virtual ~PrintJob() = default;
    // Sets the font size, in points, for the lines that follow.
    virtual void setFontSize(int points) = 0;
    // Prints one line as it stands; nothing wraps.
    virtual void printLine(const QString& line) = 0;
    // Ends the document, releasing it to the printer; false when the printer refused it.
    virtual bool end() = 0;
    // Drops the unfinished document so that nothing of it prints.
    virtual void abandon() = 0;
};

// The system's default printer.
class Printer {
public:
    virtual ~Printer() = default;
    // Starts a document; nullptr when there is no default printer or the job cannot start.
    virtual std::unique_ptr<PrintJob> begin() = 0;
};

// Prints through Qt: on the system's default printer (CUPS on Linux), or into a PDF file when one is named.
// A document for the default printer is drawn into a temporary PDF and handed to the printer with the
// POSIX "lp" command when it ends: so an abandoned document never reaches the printer (Qt's own CUPS
// engine cannot cancel a started job), and a printer that refuses the job is reported, not taken as sent.
class QtPrinter final : public Printer {
public:
    QtPrinter() = default;
    explicit QtPrinter(QString pdfFile);
    std::unique_ptr<PrintJob> begin() override;

private:
    QString m_pdfFile;
};

enum class PrintResult {
    Sent,       // the document went to the printer
    NoPrinter,  // there is no default printer, or the job could not start
    CannotOpen, // the file could not be opened; the job was dropped
    ReadFailed, // the file stopped reading part-way (a share lost mid-read); the job was dropped
    Failed,     // the printer refused the finished document
};

// Prints one document: the heading at 12 points, then every line of the file at 10 points, one printed
// line per file line, cut to maxColumns characters when that is above 0. When the file cannot be opened
// the job is abandoned, so no stray heading page comes out; so is it when a read fails part-way, so
// that a cut-short document is never reported as sent.
PrintResult printFile(Printer& printer, const QString& heading, const NativePath& path,
                      qsizetype maxColumns = 0);

} // namespace pbk
