#pragma once

// Reads back what the printer code wrote into a PDF: the text lines in page order with their height, as
// poppler's pdftotext sees them.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace pbk::test {

struct PdfLine {
    QString text;  // the words of the line joined by single blanks
    double height; // the tallest word's box height, in points
    int page;      // from 1
    // The line's box on its page, in points from the page's left and top edges.
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    // The size of its page, in points.
    double pageWidth = 0;
    double pageHeight = 0;
};

inline QList<PdfLine> pdfLines(const QString& pdfPath) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-bbox-layout"), pdfPath, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(process.readAllStandardOutput());

    QList<PdfLine> lines;
    int page = 0;
    double pageWidth = 0;
    double pageHeight = 0;
    static const QRegularExpression tokens(QStringLiteral(
        R"re(<page width="([\d.]+)" height="([\d.]+)"|<line\b|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (const QRegularExpressionMatch& match : tokens.globalMatch(html)) {
        const QString token = match.captured(0);
        if (token.startsWith(QStringLiteral("<page"))) {
            ++page;
            pageWidth = match.captured(1).toDouble();
            pageHeight = match.captured(2).toDouble();
        } else if (token.startsWith(QStringLiteral("<line"))) {
            lines.append({QString(), 0, page});
            lines.last().pageWidth = pageWidth;
            lines.last().pageHeight = pageHeight;
        } else if (!lines.isEmpty()) {
            PdfLine& line = lines.last();
            const double xMin = match.captured(3).toDouble();
            const double yMin = match.captured(4).toDouble();
            const double xMax = match.captured(5).toDouble();
            const double yMax = match.captured(6).toDouble();
            if (line.text.isEmpty()) {
                line.left = xMin;
                line.top = yMin;
            }
            line.left = std::min(line.left, xMin);
            line.top = std::min(line.top, yMin);
            line.right = std::max(line.right, xMax);
            line.bottom = std::max(line.bottom, yMax);
            QString word = match.captured(7);
            word.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&apos;"), QStringLiteral("'"));
            // Ligatures ("fi") come back as one character: compare the plain letters.
            word = word.normalized(QString::NormalizationForm_KC);
            line.text += (line.text.isEmpty() ? QString() : QStringLiteral(" ")) + word;
            line.height = std::max(line.height, yMax - yMin);
        }
    }
    return lines;
}

// 15 millimetres in points: the least margin a printed page keeps on every side.
constexpr double kLeastMarginPoints = 15 / 25.4 * 72;

// The first line that reaches into the margin strip of its page on any side, described; the empty text when
// every line keeps inside. A tenth of a point is allowed for the rounding of the PDF's numbers.
inline QString lineOutsideMargins(const QList<PdfLine>& lines, double margin = kLeastMarginPoints) {
    const double m = margin - 0.1;
    for (const PdfLine& line : lines) {
        if (line.left < m || line.top < m || line.right > line.pageWidth - m ||
            line.bottom > line.pageHeight - m)
            return QStringLiteral(
                       "\"%1\" on page %2 at left %3, top %4, right %5, bottom %6 of a %7 x %8 page")
                .arg(line.text)
                .arg(line.page)
                .arg(line.left)
                .arg(line.top)
                .arg(line.right)
                .arg(line.bottom)
                .arg(line.pageWidth)
                .arg(line.pageHeight);
    }
    return QString();
}

} // namespace pbk::test
