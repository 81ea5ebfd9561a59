#include "platform/Fd.h"

#include "platform/WindowThread.h"
#include <fcntl.h>
#include <unistd.h>

namespace pbk {

void Fd::reset(int fd) {
    // close is not retried: on Linux the descriptor is gone even when it reports EINTR, and another
    // thread may already have been given the same number.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

Fd openFile(const QByteArray& path, int flags, mode_t mode, int* error) {
    return openFileAt(AT_FDCWD, path, flags, mode, error);
}

Fd openFileAt(int directory, const QByteArray& name, int flags, mode_t mode, int* error) {
    checkOffWindowThread("openFileAt");
    const int fd = retryInterrupted([&] { return ::openat(directory, name.constData(), flags, mode); });
    if (fd < 0)
        *error = errno;
    return Fd(fd);
}

ssize_t readSome(int fd, char* buffer, qsizetype size, int& error) {
    checkOffWindowThread("readSome");
    const ssize_t got = retryInterrupted([&] { return ::read(fd, buffer, std::size_t(size)); });
    if (got < 0)
        error = errno;
    return got;
}

ssize_t readSomeAt(int fd, char* buffer, qsizetype size, off_t offset, int& error) {
    checkOffWindowThread("readSomeAt");
    const ssize_t got = retryInterrupted([&] { return ::pread(fd, buffer, std::size_t(size), offset); });
    if (got < 0)
        error = errno;
    return got;
}

namespace {

// Writes every byte with one write call at a time, each given the bytes left and how many went before.
template <typename WriteOnce> bool writeEvery(QByteArrayView bytes, int& error, WriteOnce writeOnce) {
    off_t done = 0;
    while (!bytes.isEmpty()) {
        const ssize_t written = retryInterrupted([&] { return writeOnce(bytes, done); });
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            return false;
        }
        bytes = bytes.sliced(written);
        done += written;
    }
    return true;
}

} // namespace

bool writeAll(int fd, QByteArrayView bytes, int& error) {
    checkOffWindowThread("writeAll");
    return writeEvery(bytes, error, [fd](QByteArrayView left, off_t) {
        return ::write(fd, left.data(), std::size_t(left.size()));
    });
}

bool writeAllAt(int fd, QByteArrayView bytes, off_t offset, int& error) {
    checkOffWindowThread("writeAllAt");
    return writeEvery(bytes, error, [fd, offset](QByteArrayView left, off_t done) {
        return ::pwrite(fd, left.data(), std::size_t(left.size()), offset + done);
    });
}

bool truncateTo(int fd, off_t length, int& error) {
    checkOffWindowThread("truncateTo");
    if (retryInterrupted([&] { return ::ftruncate(fd, length); }) == 0)
        return true;
    error = errno;
    return false;
}

bool syncFile(int fd, int& error) {
    checkOffWindowThread("syncFile");
    if (retryInterrupted([&] { return ::fdatasync(fd); }) == 0 || errno == EINVAL || errno == EROFS)
        return true;
    error = errno;
    return false;
}

} // namespace pbk
