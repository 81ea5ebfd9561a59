#include "platform/TextFile.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace pbk {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80-0x9F; the five unassigned bytes keep their C1 code points.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr qsizetype kChunkSize = 64 * 1024;
constexpr qsizetype kFirstChunkSize = 4 * 1024;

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

std::optional<QString> decodeUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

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
    m_fd = openRegularForReading(path, &error);
    m_open = m_fd >= 0;
    if (!m_open)
        m_error = systemErrorText(error);
}

LineReader::LineReader(const NativePath& path, TextEncoding encoding)
    : LineReader(path) {
    m_detect = false;
    m_encoding = encoding;
}

std::optional<QDateTime> LineReader::modificationTime() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return std::nullopt;
    return fileTime(st.st_mtim);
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
    if (m_detect && m_encoding == TextEncoding::Utf8) {
        if (std::optional<QString> text = decodeUtf8(raw)) {
            m_sawNonAscii = m_sawNonAscii || !isAscii(raw);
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
        if (!readAll(reader, document.lines, error))
            return std::nullopt;
        document.encoding = reader.encoding();
        if (!reader.decodedAmbiguously())
            return document;
    }
    // The file proved to be Windows-1252 after earlier lines had been read as UTF-8: read it again whole.
    LineReader reader(path, TextEncoding::Windows1252);
    document.lines.clear();
    if (!readAll(reader, document.lines, error))
        return std::nullopt;
    return document;
}

QString readFirstLine(const NativePath& path) {
    LineReader reader(path);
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

bool replaceTextFile(const NativePath& path, QStringView text, TextEncoding encoding, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!path.isValid())
        return fail(systemErrorText(ENOENT));
    const QString& local = path.path();
    const QByteArray native = path.encoded();
    struct stat old {};
    const bool exists = ::stat(native.constData(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode))
            return fail(systemErrorText(EISDIR));
        // The rename needs only the directory's permission: ask the file itself, as an in-place write would.
        const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return fail(systemErrorText(errno));
        ::close(fd);
    }

    QSaveFile file(local);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (exists) {
        // Only root may give a file away; a member of its group may still keep the group. A change of
        // owner clears the set-id bits, so the mode comes last.
        const int fd = file.handle();
        const bool ownerKept =
            ::fchown(fd, old.st_uid, old.st_gid) == 0 || ::fchown(fd, uid_t(-1), old.st_gid) == 0;
        Q_UNUSED(ownerKept)
        ::fchmod(fd, old.st_mode & 07777);
    }
    // Qt's commit() renames even when the last flush came up short (a full disk), and does not report a
    // failed sync: flush and sync here, and commit only what is wholly on the disk.
    const QByteArray bytes = encodeText(text, encoding);
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail(file.errorString());
    if (::fsync(file.handle()) != 0)
        return fail(systemErrorText(errno));
    if (!file.commit())
        return fail(file.errorString());
    return true;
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
