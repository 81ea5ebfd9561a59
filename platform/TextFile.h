#pragma once

#include "platform/Paths.h"
#include "platform/SharedLock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class QCryptographicHash;
struct stat;

namespace pbk {

class Directory;
class LocalTimes;

// Files are UTF-8; one that is not valid UTF-8 is a legacy file and reads as Windows-1252, so its accented
// letters survive. A file that is rewritten keeps the encoding it was read in.
enum class TextEncoding { Utf8, Windows1252 };

QString decodeText(QByteArrayView bytes, TextEncoding encoding);
// Characters that the encoding cannot hold are written as "?"; see missingCharacters().
QByteArray encodeText(QStringView text, TextEncoding encoding);
// The characters of text that the encoding cannot hold, each once, in the order they first occur.
QString missingCharacters(QStringView text, TextEncoding encoding);

// What a file held when it was read, so that a writer can tell before writing it back whether anyone has
// changed it since: its length, its modification time to the nanosecond and a digest of every byte. The
// device and inode are left out on purpose: share clients (FUSE mounts) renumber the inodes of files that
// nobody touched, and what matters is the content.
struct FileIdentity {
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    QByteArray digest;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// True when both name the same bytes. The time is not asked: a share client may report it differently
// from one look to the next, and a file whose bytes are as they were has lost nothing to anyone.
inline bool sameContent(const FileIdentity& a, const FileIdentity& b) {
    return a.size == b.size && a.digest == b.digest;
}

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
    std::optional<QDateTime> modificationTime() const;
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

    int m_fd = -1;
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

struct TextDocument {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Utf8;
    // The file as it was when these lines were read from it.
    FileIdentity identity;
};

// Reads every line of a file; nullopt when it cannot be opened or a read fails part-way (error receives the
// system's text), so a half-read file is never taken for the whole.
std::optional<TextDocument> readTextFile(const QString& path, QString* error = nullptr);
std::optional<TextDocument> readTextFile(const NativePath& path, QString* error = nullptr);

// The first line of the directory's file `name`; the empty text when it is empty or cannot be read.
QString readFirstLine(const Directory& directory, const QString& name);

// Only the space counts as a blank; a tab is an ordinary character.
QString trimBlanks(QStringView text, bool leading = true, bool trailing = true);

// Every line followed by CR LF, as text built for display or for a file ends its lines.
QString joinLines(const QStringList& lines);

// True when the bytes are valid UTF-8 (plain ASCII is).
bool isValidUtf8(QByteArrayView bytes);
// The bytes as UTF-8 text; nullopt when they are not valid UTF-8.
std::optional<QString> decodeUtf8(QByteArrayView bytes);

struct ReplaceOutcome {
    enum Result {
        Replaced,
        Changed,     // the file is not what was read (or there is one where there was none): nothing written
        CannotOpen,  // the file could not be opened or locked for writing (error tells why): nothing written
        WriteFailed, // the file did not take the new text (error tells why) and holds its old text
        Damaged,     // the write failed part-way and the old text could not be put back
    };
    Result result = CannotOpen;
    QString error; // the system's text, for CannotOpen, WriteFailed and Damaged

    bool replaced() const { return result == Replaced; }
};

// Replaces the whole text of a shared file with text in the encoding given, unless the file changed since
// it was read: expected is the identity it had then, nullopt when there was no file, and a missing file
// is then created (never through a symbolic link; see openForWriting()). The whole write holds the file's
// SharedLock, as every feedback append does, waiting for it at most `wait`.
//
// Where it can, the text goes into a temporary file beside it, which is synced and renamed over it, so a
// failure part-way leaves the old file whole. Where a rename would lose something or is not possible (the
// path is a link, the file has other hard links, an ACL or other extended attributes, an owner or mode
// the new file cannot be given, a directory the user may not write, or a rename the file server refuses
// because another client holds the file open), the file is written in place: it is first grown to its
// new length, so that a full disk or a size limit refuses before any old byte is overwritten, then
// written over, cut to length and synced; a failure after that puts the old text back. Every hard link,
// the inode's owner, mode, ACLs and attributes then see the new text.
ReplaceOutcome replaceTextFile(const NativePath& path, QStringView text, TextEncoding encoding,
                               const std::optional<FileIdentity>& expected,
                               std::chrono::milliseconds wait = SharedLock::kDefaultWait);

// Qt's text widgets hold line ends as LF alone: withLineFeeds turns CR LF text into that form, and
// withCrLf turns a widget's text (LF, CR, CR LF, or the paragraph and line separators of its raw text)
// back into CR LF line ends.
QString withLineFeeds(QStringView crLfText);
QString withCrLf(QStringView widgetText);

} // namespace pbk
