#include "platform/TextFile.h"

#include "platform/FileSystem.h"
#include "platform/LocalTimes.h"
#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace pbk {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80-0x9F; the five unassigned bytes keep their C1 code points.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr qsizetype kChunkSize = qsizetype(64) * 1024;
constexpr qsizetype kFirstChunkSize = 512;
constexpr auto kDigest = QCryptographicHash::Sha256;

FileIdentity identityOf(const struct stat& st, qint64 size, QByteArray digest) {
    FileIdentity identity;
    identity.size = size;
    identity.modifiedSeconds = qint64(st.st_mtim.tv_sec);
    identity.modifiedNanoseconds = qint64(st.st_mtim.tv_nsec);
    identity.digest = std::move(digest);
    return identity;
}

// Reads every line; false (error receives the system's text) when the file did not open or a read failed
// part-way.
bool readAll(LineReader& reader, QStringList& lines, QString* error) {
    QString line;
    while (reader.readLine(line))
        lines.append(line);
    if (reader.isOpen() && !reader.readFailed())
        return true;
    if (error)
        *error = reader.errorString();
    return false;
}

bool isAscii(QByteArrayView bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> decodeUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString decodeText(QByteArrayView bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8)
        return QString::fromUtf8(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = (byte >= 0x80 && byte < 0xA0) ? QChar(kHighControls[byte - 0x80]) : QChar(char16_t(byte));
    }
    return text;
}

QByteArray encodeText(QStringView text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8)
        return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t code = ch.unicode();
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            bytes.append(static_cast<char>(code));
            continue;
        }
        char mapped = '?';
        for (std::size_t i = 0; i < kHighControls.size(); ++i) {
            if (kHighControls[i] == code) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        bytes.append(mapped);
    }
    return bytes;
}

QString missingCharacters(QStringView text, TextEncoding encoding) {
    QString missing;
    if (encoding == TextEncoding::Utf8)
        return missing;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A letter beyond the basic plane is one character of two halves.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView character = text.mid(i, length);
        const QByteArray encoded = encodeText(character, encoding);
        if (encoded.contains('?') && character != u"?" && !missing.contains(character))
            missing += character;
        i += length - 1;
    }
    return missing;
}

LineReader::LineReader(const QString& path)
    : LineReader(NativePath::fromConfigured(path)) {}

LineReader::LineReader(const NativePath& path) {
    int error = 0;
    struct stat st {};
    const int fd = openRegularForReading(path, &error, &st);
    adopt(fd, error, st);
}

LineReader::LineReader(const Directory& directory, const QString& name) {
    int error = 0;
    struct stat st {};
    const int fd = directory.openRegularForReading(name, &error, &st);
    adopt(fd, error, st);
}

void LineReader::adopt(int fd, int error, const struct stat& status) {
    m_fd = fd;
    m_open = m_fd >= 0;
    m_modifiedSeconds = status.st_mtim.tv_sec;
    m_modifiedNanoseconds = status.st_mtim.tv_nsec;
    if (!m_open)
        m_error = systemErrorText(error);
}

LineReader::LineReader(const NativePath& path, TextEncoding encoding)
    : LineReader(path) {
    m_detect = false;
    m_encoding = encoding;
}

std::optional<QDateTime> LineReader::modificationTime() const {
    return modificationTime(LocalTimes());
}

std::optional<QDateTime> LineReader::modificationTime(const LocalTimes& times) const {
    if (!m_open)
        return std::nullopt;
    return times.at(timespec{time_t(m_modifiedSeconds), m_modifiedNanoseconds});
}

void LineReader::trackIdentity() {
    m_digest = std::make_unique<QCryptographicHash>(kDigest);
}

std::optional<FileIdentity> LineReader::identity() const {
    struct stat st {};
    if (!m_digest || !m_atEnd || m_readFailed || ::fstat(m_fd, &st) != 0)
        return std::nullopt;
    return identityOf(st, m_bytesRead, m_digest->result());
}

LineReader::~LineReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LineReader::nextRawLine(QByteArray& raw) {
    for (;;) {
        const char* data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        // A long line is scanned once, not again from its start after every piece.
        qsizetype i = std::max(m_position, m_scanned);
        for (; i < size; ++i) {
            if (data[i] != '\r' && data[i] != '\n')
                continue;
            // A CR at the end of the buffer may be the first half of CR LF: read on before deciding.
            if (data[i] == '\r' && i + 1 == size && !m_atEnd)
                break;
            raw = m_buffer.mid(m_position, i - m_position);
            m_position = (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') ? i + 2 : i + 1;
            return true;
        }
        m_scanned = i;
        if (m_atEnd) {
            if (m_position >= size)
                return false;
            raw = m_buffer.mid(m_position);
            m_position = size;
            return true;
        }
        m_buffer.remove(0, m_position);
        m_scanned -= m_position;
        m_position = 0;
        // The first piece is small, so reading a title does not pull in the whole article.
        const qsizetype chunk = m_buffer.isEmpty() && !m_readAny ? kFirstChunkSize : kChunkSize;
        const qsizetype old = m_buffer.size();
        m_buffer.resize(old + chunk);
        ssize_t got = -1;
        do {
            got = ::read(m_fd, m_buffer.data() + old, size_t(chunk));
        } while (got < 0 && errno == EINTR);
        m_readAny = true;
        if (got < 0) {
            m_buffer.resize(old);
            m_atEnd = true;
            m_readFailed = true;
            m_error = systemErrorText(errno);
            return false;
        }
        m_buffer.resize(old + got);
        m_bytesRead += got;
        if (m_digest)
            m_digest->addData(QByteArrayView(m_buffer).sliced(old));
        if (got == 0)
            m_atEnd = true;
    }
}

bool LineReader::readLine(QString& line) {
    if (!m_open)
        return false;
    QByteArray raw;
    if (!nextRawLine(raw))
        return false;
    // Plain ASCII reads the same in either encoding.
    if (isAscii(raw)) {
        line = QString::fromLatin1(raw);
        return true;
    }
    if (m_detect && m_encoding == TextEncoding::Utf8) {
        if (std::optional<QString> text = decodeUtf8(raw)) {
            m_sawNonAscii = true;
            line = *text;
            return true;
        }
        m_encoding = TextEncoding::Windows1252;
        m_ambiguous = m_sawNonAscii;
    }
    line = decodeText(raw, m_encoding);
    return true;
}

std::optional<TextDocument> readTextFile(const QString& path, QString* error) {
    return readTextFile(NativePath::fromConfigured(path), error);
}

std::optional<TextDocument> readTextFile(const NativePath& path, QString* error) {
    TextDocument document;
    {
        LineReader reader(path);
        reader.trackIdentity();
        if (!readAll(reader, document.lines, error))
            return std::nullopt;
        document.encoding = reader.encoding();
        if (!reader.decodedAmbiguously()) {
            document.identity = reader.identity().value_or(FileIdentity());
            return document;
        }
    }
    // The file proved to be Windows-1252 after earlier lines had been read as UTF-8: read it again whole.
    LineReader reader(path, TextEncoding::Windows1252);
    reader.trackIdentity();
    document.lines.clear();
    if (!readAll(reader, document.lines, error))
        return std::nullopt;
    document.identity = reader.identity().value_or(FileIdentity());
    return document;
}

QString readFirstLine(const Directory& directory, const QString& name) {
    LineReader reader(directory, name);
    QString line;
    if (!reader.readLine(line))
        return QString();
    return line;
}

QString trimBlanks(QStringView text, bool leading, bool trailing) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (leading && begin < end && text.at(begin) == u' ')
        ++begin;
    while (trailing && end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin).toString();
}

QString joinLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + u"\r\n"_s;
    return text;
}

bool isValidUtf8(QByteArrayView bytes) {
    return decodeUtf8(bytes).has_value();
}

namespace {

ReplaceOutcome replaceOutcome(ReplaceOutcome::Result result, int error = 0) {
    ReplaceOutcome outcome;
    outcome.result = result;
    if (error != 0)
        outcome.error = systemErrorText(error);
    return outcome;
}

// Writes every byte at offset; false with the error when the file takes only part of them.
bool writeAllAt(int fd, QByteArrayView bytes, off_t offset, int& error) {
    while (!bytes.isEmpty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), std::size_t(bytes.size()), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            return false;
        }
        bytes = bytes.sliced(written);
        offset += written;
    }
    return true;
}

bool cutTo(int fd, qsizetype size, int& error) {
    while (::ftruncate(fd, off_t(size)) != 0) {
        if (errno != EINTR) {
            error = errno;
            return false;
        }
    }
    return true;
}

// A share may report a full disk or a lost connection only when the data is flushed. A file system that
// has no sync (EINVAL) has nothing more to do.
bool sync(int fd, int& error) {
    if (::fsync(fd) == 0 || errno == EINVAL)
        return true;
    error = errno;
    return false;
}

QString directoryOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash > 0 ? path.left(slash) : (slash == 0 ? u"/"_s : u"."_s);
}

// The rename makes a new inode under this one name: only right when that is all the file is.
bool renameKeepsEverything(const NativePath& path, int fd, const struct stat& st) {
    if (st.st_nlink != 1)
        return false;
    struct stat named {};
    // The name must be the very file that is open: not a link to it, nor something put there since.
    if (::lstat(path.encoded().constData(), &named) != 0 || named.st_dev != st.st_dev ||
        named.st_ino != st.st_ino)
        return false;
    // ACLs are extended attributes too.
    const ssize_t attributes = ::flistxattr(fd, nullptr, 0);
    return attributes == 0 || (attributes < 0 && errno == ENOTSUP);
}

enum class Rename { Done, NotPossible, Failed };

// Writes bytes into a temporary file beside the file, gives it the old file's owner, group and mode,
// syncs it and renames it over the file. NotPossible, with nothing changed, where the directory takes no
// new file, the owner or mode cannot be kept, or the file server refuses the rename (as SMB does for a
// file another client holds open).
Rename renameOver(const NativePath& path, const struct stat& old, QByteArrayView bytes, int& error) {
    const QString& local = path.path();
    const qsizetype slash = local.lastIndexOf(u'/');
    QByteArray temporary = QFile::encodeName(local.left(slash + 1) + u'.' + local.mid(slash + 1)) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return Rename::NotPossible;
    bool renamed = false;
    const auto cleanUp = qScopeGuard([&] {
        ::close(fd);
        if (!renamed)
            ::unlink(temporary.constData());
    });
    // Only root may give a file away; a member of its group may still keep the group. A change of owner
    // clears the set-id bits, so the mode comes last. What the new file ends up with is checked.
    const bool ownerSet =
        ::fchown(fd, old.st_uid, old.st_gid) == 0 || ::fchown(fd, uid_t(-1), old.st_gid) == 0;
    Q_UNUSED(ownerSet)
    struct stat made {};
    if (::fchmod(fd, old.st_mode & 07777) != 0 || ::fstat(fd, &made) != 0 || made.st_uid != old.st_uid ||
        made.st_gid != old.st_gid || (made.st_mode & 07777) != (old.st_mode & 07777))
        return Rename::NotPossible;
    if (!writeAllAt(fd, bytes, 0, error) || !sync(fd, error))
        return Rename::Failed;
    if (::rename(temporary.constData(), path.encoded().constData()) != 0) {
        error = errno;
        return error == EBUSY || error == EEXIST || error == EACCES || error == EPERM ? Rename::NotPossible
                                                                                      : Rename::Failed;
    }
    renamed = true;
    // The rename itself reaches the disk with the directory.
    const int directory =
        ::open(QFile::encodeName(directoryOf(local)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return Rename::Done;
}

// Writes bytes over the open file, which holds old. The file first grows to the new length, so that a
// full disk or a size limit refuses while every old byte is still in place; then the text goes over it,
// the file is cut to length and synced. A failure after the growth puts the old text back.
ReplaceOutcome writeInPlace(int fd, const QByteArray& old, QByteArrayView bytes) {
    int error = 0;
    int ignored = 0;
    if (bytes.size() > old.size() &&
        (!writeAllAt(fd, bytes.sliced(old.size()), off_t(old.size()), error) || !sync(fd, error)))
        return replaceOutcome(
            cutTo(fd, old.size(), ignored) ? ReplaceOutcome::WriteFailed : ReplaceOutcome::Damaged, error);
    if (writeAllAt(fd, bytes.first(qMin(old.size(), bytes.size())), 0, error) &&
        cutTo(fd, bytes.size(), error) && sync(fd, error))
        return replaceOutcome(ReplaceOutcome::Replaced);
    const bool restored =
        writeAllAt(fd, old, 0, ignored) && cutTo(fd, old.size(), ignored) && sync(fd, ignored);
    return replaceOutcome(restored ? ReplaceOutcome::WriteFailed : ReplaceOutcome::Damaged, error);
}

// Writes bytes as the file's whole text, by a rename where that keeps everything the file is, else in
// place.
ReplaceOutcome writeText(const NativePath& path, int fd, const struct stat& st, const QByteArray& old,
                         QByteArrayView bytes, bool created) {
    if (!created && renameKeepsEverything(path, fd, st)) {
        int error = 0;
        switch (renameOver(path, st, bytes, error)) {
        case Rename::Done:
            return replaceOutcome(ReplaceOutcome::Replaced);
        case Rename::Failed:
            return replaceOutcome(ReplaceOutcome::WriteFailed, error);
        case Rename::NotPossible:
            break;
        }
    }
    return writeInPlace(fd, old, bytes);
}

} // namespace

ReplaceOutcome replaceTextFile(const NativePath& path, QStringView text, TextEncoding encoding,
                               const std::optional<FileIdentity>& expected, std::chrono::milliseconds wait) {
    if (!path.isValid())
        return replaceOutcome(ReplaceOutcome::CannotOpen, ENOENT);
    SharedLock lock(path, wait);
    if (!lock.isHeld())
        return replaceOutcome(ReplaceOutcome::CannotOpen, lock.error());
    int error = 0;
    // A file is created only where there was none when it was read.
    bool created = false;
    int fd = openForWriting(path, O_RDWR, false, &error);
    if (fd < 0 && error == ENOENT && !expected) {
        fd = openForWriting(path, O_RDWR | O_EXCL, true, &error);
        created = fd >= 0;
        if (fd < 0 && error == EEXIST)
            return replaceOutcome(ReplaceOutcome::Changed);
    }
    if (fd < 0)
        return replaceOutcome(ReplaceOutcome::CannotOpen, error);
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });

    ReplaceOutcome outcome;
    struct stat st {};
    QByteArray old;
    if (!lock.lockOpenFile(fd)) {
        outcome = replaceOutcome(ReplaceOutcome::CannotOpen, lock.error());
    } else if (::fstat(fd, &st) != 0) {
        outcome = replaceOutcome(ReplaceOutcome::CannotOpen, errno);
    } else if (!readWholeFile(fd, old, &error, qint64(st.st_size))) {
        outcome = replaceOutcome(ReplaceOutcome::CannotOpen, error);
    } else if (expected ? !sameContent(identityOf(st, old.size(), QCryptographicHash::hash(old, kDigest)),
                                       *expected)
                        : !old.isEmpty()) {
        outcome = replaceOutcome(ReplaceOutcome::Changed);
    } else {
        outcome = writeText(path, fd, st, old, encodeText(text, encoding), created);
    }
    // A file made for a write that did not happen is taken away again, if it is still the one made.
    struct stat made {};
    struct stat named {};
    if (created && !outcome.replaced() && ::fstat(fd, &made) == 0 &&
        ::lstat(path.encoded().constData(), &named) == 0 && named.st_dev == made.st_dev &&
        named.st_ino == made.st_ino)
        ::unlink(path.encoded().constData());
    return outcome;
}

QString withLineFeeds(QStringView crLfText) {
    QString text = crLfText.toString();
    text.replace(u"\r\n"_s, u"\n"_s);
    return text;
}

QString withCrLf(QStringView widgetText) {
    QString text;
    text.reserve(widgetText.size() + widgetText.size() / 16);
    for (qsizetype i = 0; i < widgetText.size(); ++i) {
        const QChar ch = widgetText.at(i);
        if (ch == u'\r' && i + 1 < widgetText.size() && widgetText.at(i + 1) == u'\n')
            continue; // the LF that follows writes the line end
        if (ch == u'\r' || ch == u'\n' || ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator)
            text += u"\r\n"_s;
        else
            text += ch;
    }
    return text;
}

} // namespace pbk
