#pragma once

#include "platform/Paths.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace pbk {

// Files are UTF-8; one that is not valid UTF-8 is a legacy file and reads as Windows-1252, so its accented
// letters survive. A file that is rewritten keeps the encoding it was read in.
enum class TextEncoding { Utf8, Windows1252 };

QString decodeText(QByteArrayView bytes, TextEncoding encoding);
// Characters that the encoding cannot hold are written as "?"; see missingCharacters().
QByteArray encodeText(QStringView text, TextEncoding encoding);
// The characters of text that the encoding cannot hold, each once, in the order they first occur.
QString missingCharacters(QStringView text, TextEncoding encoding);

// Reads a text file line by line. A line ends at CR, CR LF or LF, which is not part of the line; a final
// line without an end is still a line. The file is read in pieces, so a caller that stops early (a search
// that found its word) has not read the rest.
class LineReader {
public:
    // Opens the configured path, or a path already mapped; check isOpen(). Only a regular file opens.
    explicit LineReader(const QString& path);
    explicit LineReader(const NativePath& path);
    // Reads with a known encoding instead of detecting it.
    LineReader(const NativePath& path, TextEncoding encoding);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool isOpen() const { return m_open; }
    // The system's text for the failed open, or for the read that failed.
    QString errorString() const { return m_error; }

    // The next line; false at the end of the file, and when a read fails (see readFailed()).
    bool readLine(QString& line);
    // True when reading stopped at an error (a drive lost mid-read) rather than at the end of the file.
    bool readFailed() const { return m_readFailed; }

    // The open file's last-modification time, asked of the open file itself.
    std::optional<QDateTime> modificationTime() const;

    // The encoding the lines were decoded in so far.
    TextEncoding encoding() const { return m_encoding; }
    // True when a line decoded as UTF-8 held non-ASCII text before the file turned out not to be UTF-8:
    // that line would read differently as Windows-1252.
    bool decodedAmbiguously() const { return m_ambiguous; }

private:
    bool nextRawLine(QByteArray& raw);

    int m_fd = -1;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    // Where the search for the next line end goes on: nothing from m_position up to here ends a line.
    qsizetype m_scanned = 0;
    bool m_open = false;
    bool m_atEnd = false;
    bool m_readFailed = false;
    bool m_readAny = false;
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

// Reads every line of a file; nullopt when it cannot be opened or a read fails part-way (error receives the
// system's text), so a half-read file is never taken for the whole.
std::optional<TextDocument> readTextFile(const QString& path, QString* error = nullptr);
std::optional<TextDocument> readTextFile(const NativePath& path, QString* error = nullptr);

// The first line of the file; the empty text when the file is empty or cannot be read.
QString readFirstLine(const NativePath& path);

// Only the space counts as a blank; a tab is an ordinary character.
QString trimBlanks(QStringView text, bool leading = true, bool trailing = true);

// Every line followed by CR LF, as text built for display or for a file ends its lines.
QString joinLines(const QStringList& lines);

// True when the bytes are valid UTF-8 (plain ASCII is).
bool isValidUtf8(QByteArrayView bytes);

// Replaces the whole file with text in the encoding given; a missing file is created. The text goes into a
// temporary file beside it that is then renamed over it, so a failure part-way (a full disk, a lost drive)
// leaves the old file whole. A file the user may not open for writing (read-only, or not theirs) is never
// replaced, even when its directory would allow the rename. The new file keeps the old one's permission
// bits, and its owner and group where the user may set them. False, with the system's text in error, when
// nothing was replaced.
bool replaceTextFile(const NativePath& path, QStringView text, TextEncoding encoding,
                     QString* error = nullptr);

// Qt's text widgets hold line ends as LF alone: withLineFeeds turns CR LF text into that form, and
// withCrLf turns a widget's text (LF, CR, CR LF, or the paragraph and line separators of its raw text)
// back into CR LF line ends.
QString withLineFeeds(QStringView crLfText);
QString withCrLf(QStringView widgetText);

} // namespace pbk
