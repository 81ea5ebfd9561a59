#include "platform/AppendFile.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pbk {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd) {}
    // Closing the file also releases this process's record locks on it.
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

private:
    int m_fd;
};

// Waits for an exclusive lock on the whole file, including what is appended beyond its current end.
bool lockWholeFile(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    while (::fcntl(fd, F_SETLKW, &lock) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// A file system without record locks (or a network mount without a lock service): the comment still goes
// in, as one write at the end of the file, rather than being refused.
bool lockingUnsupported(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL;
}

bool isAscii(QStringView text) {
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x80)
            return false;
    }
    return true;
}

// The text goes in the encoding the file is already in, so that the reader, which takes one encoding for
// a whole file, shows old and new lines alike: UTF-8 for a new, empty or UTF-8 file, Windows-1252 for a
// legacy file that is not valid UTF-8 (letters that code page lacks are written as "?", which is better
// than turning every accented letter of the file into two wrong ones). A file this user may only write to
// cannot be read, so it is taken as UTF-8.
TextEncoding existingEncoding(int fd, off_t size, bool readable) {
    if (!readable || size <= 0)
        return TextEncoding::Utf8;
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + done, std::size_t(bytes.size() - done), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return isValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

// Writes every byte; false with the error code when the file takes only part of them.
bool writeAll(int fd, const QByteArray& bytes, int& error) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// A network drive may report a full disk or a lost connection only when the data is flushed, and an
// unlock flushes it: flush while the record can still be taken back.
bool flush(int fd, int& error) {
    if (::fdatasync(fd) == 0 || errno == EINVAL || errno == EROFS)
        return true;
    error = errno;
    return false;
}

} // namespace

bool appendText(const QString& path, QStringView text, QString* error) {
    const auto fail = [error](int code) {
        if (error)
            *error = systemErrorText(code);
        return false;
    };
    const QByteArray local = QFile::encodeName(localPath(path));
    bool readable = true;
    int fd = ::open(local.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES) {
        // A drop-box share may let users add to the file without reading it.
        readable = false;
        fd = ::open(local.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    }
    if (fd < 0)
        return fail(errno);
    const FileDescriptor file(fd);

    if (!lockWholeFile(fd) && !lockingUnsupported(errno))
        return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(errno);
    const off_t before = st.st_size;

    const TextEncoding encoding = isAscii(text) ? TextEncoding::Utf8 : existingEncoding(fd, before, readable);
    int code = 0;
    if (!writeAll(fd, encodeText(text, encoding), code) || !flush(fd, code)) {
        // Take back what went in, so the next writer does not follow a half record.
        while (::ftruncate(fd, before) != 0 && errno == EINTR) {
        }
        return fail(code);
    }
    return true;
}

} // namespace pbk
