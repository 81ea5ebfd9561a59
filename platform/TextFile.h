#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <optional>

namespace pbk {

// Files are UTF-8; one that is not valid UTF-8 is a legacy file and reads as Windows-1252, so its accented
// letters survive. A file that is rewritten keeps the encoding it was read in.
enum class TextEncoding { Utf8, Windows1252 };

QString decodeText(QByteArrayView bytes, TextEncoding encoding);
// Characters that the encoding cannot hold are written as "?".
QByteArray encodeText(QStringView text, TextEncoding encoding);

// Reads a text file line by line. A line ends at CR, CR LF or LF, which is not part of the line; a final
// line without an end is still a line. The file is read in pieces, so a caller that stops early (a search
// that found its word) has not read the rest.
class LineReader {
public:
    // Opens the configured path; check isOpen().
    explicit LineReader(const QString& path);
    // Reads with a known encoding instead of detecting it.
    LineReader(const QString& path, TextEncoding encoding);

    bool isOpen() const { return m_open; }
    // The system's text for the failed open.
    QString errorString() const { return m_error; }

    // The next line; false at the end of the file.
    bool readLine(QString& line);

    // The encoding the lines were decoded in so far.
    TextEncoding encoding() const { return m_encoding; }
    // True when a line decoded as UTF-8 held non-ASCII text before the file turned out not to be UTF-8:
    // that line would read differently as Windows-1252.
    bool decodedAmbiguously() const { return m_ambiguous; }

private:
    bool nextRawLine(QByteArray& raw);

    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    bool m_open = false;
    bool m_atEnd = false;
    bool m_detect = true;
    bool m_sawNonAscii = false;
    bool m_ambiguous = false;
    TextEncoding m_encoding = TextEncoding::Utf8;
    QString m_error;
};

struct TextDocument {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Utf8;
};

// Reads every line of a file; nullopt when it cannot be opened (error receives the system's text).
std::optional<TextDocument> readTextFile(const QString& path, QString* error = nullptr);

} // namespace pbk
