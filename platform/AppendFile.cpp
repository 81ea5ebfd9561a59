#include "platform/AppendFile.h"

#include "platform/FileSystem.h"
#include "platform/TextFile.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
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

bool isAscii(QStringView text) {
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x80)
            return false;
    }
    return true;
}

// The text goes in the encoding the file is already in, so that the reader, which takes one encoding for
// a whole file, shows old and new lines alike: UTF-8 for a new, empty or UTF-8 file, Windows-1252 for a
// legacy file that is not valid UTF-8. A file this user may only write to cannot be read, so it is taken
// as UTF-8.
TextEncoding existingEncoding(int fd, off_t size, bool readable) {
    if (!readable || size <= 0)
        return TextEncoding::Utf8;
    // A read that fails part-way judges by what it read.
    QByteArray bytes;
    int error = 0;
    readWholeFile(fd, bytes, &error, qint64(size));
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

// The file's length as its file server has it now. A network client may answer from what it saw a
// moment ago, and an append lands at the length the client believes: after another workstation's append
// that would write over its record. So the length is asked of the server itself, under the lock.
bool currentLength(int fd, off_t& length) {
    struct statx status {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &status) == 0 &&
        (status.stx_mask & STATX_SIZE)) {
        length = off_t(status.stx_size);
        return true;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    length = st.st_size;
    return true;
}

// Waits a moment at most until the server reports the file at least this long.
void awaitLength(int fd, off_t length) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    off_t now = 0;
    while (currentLength(fd, now) && now < length && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

AppendOutcome failure(AppendOutcome::Result result, int error) {
    AppendOutcome outcome;
    outcome.result = error == ETIMEDOUT ? AppendOutcome::Busy : result;
    outcome.error = systemErrorText(error);
    return outcome;
}

} // namespace

AppendOutcome appendText(const NativePath& path, QStringView text, std::chrono::milliseconds wait) {
    SharedLock lock(path, wait);
    if (!lock.isHeld())
        return failure(AppendOutcome::CannotOpen, lock.error());
    bool readable = false;
    int error = 0;
    const int fd = openForAppending(path, &readable, &error);
    if (fd < 0)
        return failure(AppendOutcome::CannotOpen, error);
    const FileDescriptor file(fd);
    if (!lock.lockOpenFile(fd))
        return failure(AppendOutcome::CannotOpen, lock.error());
    off_t before = 0;
    if (!currentLength(fd, before))
        return failure(AppendOutcome::CannotOpen, errno);

    const TextEncoding encoding = isAscii(text) ? TextEncoding::Utf8 : existingEncoding(fd, before, readable);
    if (const QString missing = missingCharacters(text, encoding); !missing.isEmpty()) {
        AppendOutcome outcome;
        outcome.result = AppendOutcome::Unencodable;
        outcome.missing = missing;
        return outcome;
    }
    const QByteArray bytes = encodeText(text, encoding);
    if (!writeAll(fd, bytes, error) || !flush(fd, error)) {
        // Take back what went in, so the next writer does not follow a half record: only while others are
        // held out, and only when the file ends with this writer's bytes.
        off_t now = 0;
        if (lock.isExclusive() && currentLength(fd, now) && now > before &&
            now <= before + off_t(bytes.size())) {
            while (::ftruncate(fd, before) != 0 && errno == EINTR) {
            }
        }
        return failure(AppendOutcome::WriteFailed, error);
    }
    // The lock is let go only once the server has the whole record: a share client may still be sending
    // it when the flush returns, and the next writer would take the file's length from before it.
    awaitLength(fd, before + off_t(bytes.size()));
    AppendOutcome outcome;
    outcome.result = AppendOutcome::Appended;
    return outcome;
}

} // namespace pbk
