#include "platform/SharedLock.h"

#include "platform/FileSystem.h"

#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pbk {

namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 25ms;
// No write holds the lock this long; an older lock file was left by a holder that is gone.
constexpr time_t kStaleAfterSeconds = 60;

QByteArray holderText() {
    return "pelbrook " + QByteArray::number(qint64(::getpid())) + ' ' + QSysInfo::machineHostName().toUtf8() +
           '\n';
}

// True when the lock file at path was left behind: its holder's process no longer runs on this machine,
// or it is older than any write.
bool isStale(const NativePath& lockFile) {
    const QByteArray lockPath = lockFile.encoded();
    struct stat st {};
    if (::lstat(lockPath.constData(), &st) != 0)
        return false;
    if (::time(nullptr) - st.st_mtime > kStaleAfterSeconds)
        return true;
    // Read without waiting: a named pipe in its place must not hold the writer up.
    int error = 0;
    const int fd = openRegularForReading(lockFile, &error);
    if (fd < 0)
        return false;
    char text[512];
    ssize_t got = -1;
    do {
        got = ::read(fd, text, sizeof text);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0)
        return false;
    const QList<QByteArray> fields = QByteArray(text, qsizetype(got)).trimmed().split(' ');
    if (fields.size() != 3 || fields[0] != "pelbrook" || fields[2] != QSysInfo::machineHostName().toUtf8())
        return false;
    bool ok = false;
    const qint64 pid = fields[1].toLongLong(&ok);
    if (!ok || pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// The directory allows no lock file: the record lock alone has to do.
bool noLockFilePossible(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == ENOTSUP || error == EOPNOTSUPP;
}

bool lockingUnsupported(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL;
}

} // namespace

NativePath SharedLock::lockFilePath(const NativePath& path) {
    return path.isValid() ? NativePath(path.path() + QStringLiteral(".lock")) : NativePath();
}

SharedLock::SharedLock(const NativePath& path, std::chrono::milliseconds wait)
    : m_lockFile(lockFilePath(path))
    , m_deadline(std::chrono::steady_clock::now() + wait) {
    if (!m_lockFile.isValid()) {
        m_error = ENOENT;
        return;
    }
    const QByteArray lockPath = m_lockFile.encoded();
    for (;;) {
        const int fd =
            ::open(lockPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const QByteArray text = holderText();
            const bool written = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
            struct stat st {};
            if (::fstat(fd, &st) == 0) {
                m_device = st.st_dev;
                m_inode = st.st_ino;
            }
            ::close(fd);
            Q_UNUSED(written) // an empty lock file still holds; it goes stale by its age
            m_ownLockFile = true;
            m_held = true;
            return;
        }
        if (errno != EEXIST) {
            if (noLockFilePossible(errno)) {
                m_held = true;
                return;
            }
            m_error = errno;
            return;
        }
        if (isStale(m_lockFile)) {
            if (::unlink(lockPath.constData()) == 0 || errno == ENOENT)
                continue;
            // Left behind where this user may not remove it (a directory others may not clear, or a
            // directory in its place): as where no lock file can be made.
            m_held = true;
            return;
        }
        if (std::chrono::steady_clock::now() >= m_deadline) {
            m_error = ETIMEDOUT;
            return;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

SharedLock::~SharedLock() {
    if (!m_ownLockFile)
        return;
    const QByteArray lockPath = m_lockFile.encoded();
    struct stat st {};
    if (::lstat(lockPath.constData(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode)
        ::unlink(lockPath.constData());
}

bool SharedLock::lockOpenFile(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // the whole file, including what is appended beyond its end
    for (;;) {
        if (::fcntl(fd, F_SETLK, &lock) == 0) {
            m_recordLocked = true;
            return true;
        }
        if (errno == EINTR)
            continue;
        if (lockingUnsupported(errno))
            return true;
        if (errno != EACCES && errno != EAGAIN) {
            m_error = errno;
            return false;
        }
        if (std::chrono::steady_clock::now() >= m_deadline) {
            m_error = ETIMEDOUT;
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

} // namespace pbk
