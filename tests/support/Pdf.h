#pragma once

// Reads back what the printer code wrote into a PDF: the text lines in page order with their height, as
// poppler's pdftotext sees them.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace pbk::test {

struct PdfLine {
    QString text;  // the words of the line joined by single blanks
    double height; // the tallest word's box height, in points
    int page;      // from 1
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
    static const QRegularExpression tokens(QStringLiteral(
        R"re(<page\b|<line\b|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (const QRegularExpressionMatch& match : tokens.globalMatch(html)) {
        const QString token = match.captured(0);
        if (token.startsWith(QStringLiteral("<page"))) {
            ++page;
        } else if (token.startsWith(QStringLiteral("<line"))) {
            lines.append({QString(), 0, page});
        } else if (!lines.isEmpty()) {
            PdfLine& line = lines.last();
            QString word = match.captured(5);
            word.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&apos;"), QStringLiteral("'"));
            // Ligatures ("fi") come back as one character: compare the plain letters.
            word = word.normalized(QString::NormalizationForm_KC);
            line.text += (line.text.isEmpty() ? QString() : QStringLiteral(" ")) + word;
            line.height = std::max(line.height, match.captured(4).toDouble() - match.captured(2).toDouble());
        }
    }
    return lines;
}

} // namespace pbk::test
