#include "platform/Printer.h"

#include "platform/TextFile.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

using namespace Qt::StringLiterals;

namespace pbk {

namespace {

class QtPrintJob final : public PrintJob {
public:
    explicit QtPrintJob(std::unique_ptr<QPrinter> printer)
        : m_printer(std::move(printer)) {
        m_font.setStyleHint(QFont::SansSerif);
        m_font.setPointSize(10);
    }

    ~QtPrintJob() override {
        if (!m_finished)
            abandon();
    }

    bool start() {
        if (!m_painter.begin(m_printer.get()))
            return false;
        m_painter.setFont(m_font);
        return true;
    }

    void setFontSize(int points) override {
        m_font.setPointSize(points);
        m_painter.setFont(m_font);
    }

    void printLine(const QString& line) override {
        const QFontMetricsF metrics(m_font, m_printer.get());
        const QRectF page = m_printer->pageLayout().paintRectPixels(m_printer->resolution());
        if (m_y > 0 && m_y + metrics.height() > page.height()) {
            m_printer->newPage();
            m_y = 0;
        }
        m_painter.drawText(QPointF(0, m_y + metrics.ascent()), line);
        m_y += metrics.height();
    }

    bool end() override {
        m_finished = true;
        return m_painter.end() && m_printer->printerState() != QPrinter::Error;
    }

    void abandon() override {
        m_finished = true;
        if (m_printer->outputFormat() == QPrinter::PdfFormat) {
            m_painter.end();
            QFile::remove(m_printer->outputFileName());
            return;
        }
        m_printer->abort();
        m_painter.end();
    }

private:
    std::unique_ptr<QPrinter> m_printer;
    QPainter m_painter;
    QFont m_font;
    qreal m_y = 0;
    bool m_finished = false;
};

} // namespace

QtPrinter::QtPrinter(QString pdfFile)
    : m_pdfFile(std::move(pdfFile)) {}

std::unique_ptr<PrintJob> QtPrinter::begin() {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (m_pdfFile.isEmpty()) {
        const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
        if (defaultPrinter.isNull())
            return nullptr;
        printer->setPrinterName(defaultPrinter.printerName());
        printer->setOutputFormat(QPrinter::NativeFormat);
    } else {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_pdfFile);
    }
    printer->setDocName(u"Pelbrook"_s);
    auto job = std::make_unique<QtPrintJob>(std::move(printer));
    if (!job->start())
        return nullptr;
    return job;
}

PrintResult printFile(Printer& printer, const QString& heading, const QString& path, qsizetype maxColumns) {
    std::unique_ptr<PrintJob> job = printer.begin();
    if (!job)
        return PrintResult::NoPrinter;
    job->setFontSize(12);
    job->printLine(heading);
    job->setFontSize(10);
    LineReader reader(path);
    if (!reader.isOpen()) {
        job->abandon();
        return PrintResult::CannotOpen;
    }
    QString line;
    while (reader.readLine(line))
        job->printLine(maxColumns > 0 ? line.left(maxColumns) : line);
    return job->end() ? PrintResult::Sent : PrintResult::Failed;
}

} // namespace pbk
