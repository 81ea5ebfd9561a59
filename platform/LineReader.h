#pragma once

#include "platform/Fd.h"
#include "platform/FileIdentity.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

struct stat;

namespace pbk {

class Directory;
class LocalTimes;

// Reads a text file line by line. A line ends at CR, CR LF or LF, which is not part of the line; a final
// line without an end is still a line. The file is read in pieces, so a caller that stops early (a search
// that found its word) has not read the rest.
class LineReader {
public:
    // Opens the configured path, or a path already mapped; check isOpen(). Only a regular file opens.
    explicit LineReader(const QString& path);
    explicit LineReader(const NativePath& path);
    // The entry `name` of an open directory, opened relative to it.
    LineReader(const Directory& directory, const QString& name);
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

    // The open file's last-modification time, as the open file gave it; a list converts the times of
    // all its files with one LocalTimes.
    std::optional<QDateTime> modificationTime(const LocalTimes& times) const;

    // Keeps a digest of every byte read, for identity(); call it before the first readLine().
    void trackIdentity();
    // What the file held, once readLine() has reached its end without an error; nullopt before that, after
    // a failed read, or when trackIdentity() was not called.
    std::optional<FileIdentity> identity() const;

    // The encoding the lines were decoded in so far.
    TextEncoding encoding() const { return m_encoding; }
    // True when a line decoded as UTF-8 held non-ASCII text before the file turned out not to be UTF-8:
    // that line would read differently as Windows-1252.
    bool decodedAmbiguously() const { return m_ambiguous; }

private:
    // Takes the result of an open: the descriptor, or -1 with the error.
    void adopt(int fd, int error, const struct stat& status);
    bool nextRawLine(QByteArray& raw);

    Fd m_file;
    qint64 m_modifiedSeconds = 0;
    long m_modifiedNanoseconds = 0;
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
    qint64 m_bytesRead = 0;
    std::unique_ptr<QCryptographicHash> m_digest;
};

// The first line of the directory's file `name`; the empty text when it is empty or cannot be read.
QString readFirstLine(const Directory& directory, const QString& name);

} // namespace pbk
