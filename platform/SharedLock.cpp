#include "platform/SharedLock.h"

#include "platform/Fd.h"
#include "platform/FileSystem.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pbk {

namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 25ms;
constexpr auto kRemoveWait = 2000ms;
// No write holds the lock this long; an older lock was left by a holder that is gone.
constexpr time_t kStaleAfterSeconds = 60;
// A lock this young belongs to a write in progress: it is not even looked into.
constexpr time_t kYoungSeconds = 2;

// "pelbrook PID HOST TOKEN": who holds the lock, and a token that tells this holder's lock from any
// other (file systems on shares do not all keep inode numbers steady enough to tell them apart).
QByteArray holderText() {
    return "pelbrook " + QByteArray::number(qint64(::getpid())) + ' ' + QSysInfo::machineHostName().toUtf8() +
           ' ' + QByteArray::number(QRandomGenerator::system()->generate64(), 16) + '\n';
}

QByteArray holderFile(const QByteArray& lockPath) {
    return lockPath + "/holder";
}

// Read without waiting: a named pipe in its place must not hold the writer up.
QByteArray readHolder(const QByteArray& lockPath) {
    int error = 0;
    const Fd note(openRegularForReading(NativePath(QFile::decodeName(holderFile(lockPath))), &error));
    if (!note.isOpen())
        return {};
    char text[512];
    const ssize_t got = readSome(note.get(), text, sizeof text, error);
    return got > 0 ? QByteArray(text, qsizetype(got)) : QByteArray();
}

// The age of the lock: of its holder's note, or of the lock itself while the note is not written yet.
std::optional<time_t> ageOf(const QByteArray& lockPath) {
    struct stat st {};
    if (::lstat(holderFile(lockPath).constData(), &st) != 0 && ::lstat(lockPath.constData(), &st) != 0)
        return std::nullopt;
    return ::time(nullptr) - st.st_mtime;
}

// True when what stands in the lock's place is a lock as writers make it: a directory holding nothing but
// its note. Anything else there (a file, a pipe, a link, a folder with other things in it) is no lock of
// ours and is never moved or removed.
bool isLockDirectory(const QByteArray& lockPath) {
    struct stat st {};
    if (::lstat(lockPath.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    DIR* dir = ::opendir(lockPath.constData());
    if (!dir)
        return false;
    bool onlyTheNote = true;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && name != "holder")
            onlyTheNote = false;
    }
    ::closedir(dir);
    return onlyTheNote;
}

// True when the lock was left behind: its holder's process no longer runs on this machine (or is this
// very process, which holds no lock on the file it is about to lock), or it is older than any write.
bool isStale(const QByteArray& lockPath) {
    const std::optional<time_t> age = ageOf(lockPath);
    if (!age || *age < kYoungSeconds)
        return false;
    if (*age > kStaleAfterSeconds)
        return true;
    const QList<QByteArray> fields = readHolder(lockPath).trimmed().split(' ');
    if (fields.size() < 3 || fields[0] != "pelbrook" || fields[2] != QSysInfo::machineHostName().toUtf8())
        return false;
    bool ok = false;
    const qint64 pid = fields[1].toLongLong(&ok);
    if (!ok || pid <= 0)
        return false;
    if (pid == qint64(::getpid()))
        return true;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Removes a lock: its holder's note, then the lock itself. A share may refuse to remove what it has not
// finished closing yet: try again for a moment.
void removeLock(const QByteArray& lockPath) {
    const auto giveUp = std::chrono::steady_clock::now() + kRemoveWait;
    for (;;) {
        ::unlink(holderFile(lockPath).constData());
        if (::rmdir(lockPath.constData()) == 0 || errno == ENOENT ||
            std::chrono::steady_clock::now() >= giveUp)
            return;
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Takes a stale lock out of the way. It is first renamed to a name of this writer's own, which only one
// of several writers that found it stale at once can do, so none removes a lock another has just taken.
// False when it cannot be moved (another writer moved it first counts as done).
bool breakStaleLock(const QByteArray& lockPath) {
    const QByteArray aside =
        lockPath + ".stale-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    if (::rename(lockPath.constData(), aside.constData()) != 0)
        return errno == ENOENT;
    removeLock(aside);
    return true;
}

// A share client that stumbles for a moment (an SMB client answering EIO while it reconnects): worth
// another try within the wait.
bool isPassing(int error) {
    return error == EIO || error == EAGAIN || error == ENOTCONN || error == ETIMEDOUT;
}

// The directory allows no lock beside the file: the record lock alone has to do.
bool noLockPossible(int error) {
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
        // Making a directory is decided by the file server alone, on every client; an exclusive create is
        // not (some share clients look first and then create).
        if (retryInterrupted([&] { return ::mkdir(lockPath.constData(), 0755); }) == 0) {
            m_holder = holderText();
            int noteError = 0;
            const Fd note = openFile(holderFile(lockPath),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644, &noteError);
            // A lock without its note still holds; it goes stale by its age, and its maker knows it by the
            // empty note.
            if (!note.isOpen() || !writeAll(note.get(), m_holder, noteError))
                m_holder.clear();
            m_ownLockFile = true;
            m_held = true;
            m_taken = std::chrono::steady_clock::now();
            return;
        }
        const int error = errno;
        if (error != EEXIST && !isPassing(error)) {
            if (noLockPossible(error)) {
                m_held = true;
                return;
            }
            m_error = error;
            return;
        }
        if (error == EEXIST) {
            // Looked at as little as can be: a share client may stumble over a lock that another one is
            // removing that very moment.
            struct stat st {};
            const bool there = ::lstat(lockPath.constData(), &st) == 0;
            if (there && !S_ISDIR(st.st_mode)) {
                // Something else stands where the lock goes: left alone, and done without, as where no
                // lock can be made.
                m_held = true;
                return;
            }
            if (there && isStale(lockPath)) {
                // A left lock is moved away only when it is a lock as writers make it; a folder holding
                // other things is no lock of ours, and is left alone as well.
                if (isLockDirectory(lockPath) && breakStaleLock(lockPath))
                    continue;
                m_held = true;
                return;
            }
        }
        if (std::chrono::steady_clock::now() >= m_deadline) {
            m_error = error == EEXIST ? ETIMEDOUT : error;
            return;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

SharedLock::SharedLock(SharedLock&& other) noexcept
    : m_lockFile(std::move(other.m_lockFile))
    , m_deadline(other.m_deadline)
    , m_taken(other.m_taken)
    , m_ownLockFile(std::exchange(other.m_ownLockFile, false))
    , m_holder(std::move(other.m_holder))
    , m_held(std::exchange(other.m_held, false))
    , m_recordLocked(std::exchange(other.m_recordLocked, false))
    , m_error(other.m_error) {}

SharedLock::~SharedLock() {
    if (!m_ownLockFile)
        return;
    // Only this holder's own lock goes. Nobody breaks a lock whose holder runs before it is a minute old,
    // so a shorter hold is surely still this one's; its note is not read back then, since a share client
    // may refuse to open a file it has just closed (SMB reports the close to the server late).
    const bool surelyOwn =
        std::chrono::steady_clock::now() - m_taken < std::chrono::seconds(kStaleAfterSeconds - 10);
    if (surelyOwn || readHolder(m_lockFile.encoded()) == m_holder)
        removeLock(m_lockFile.encoded());
}

bool SharedLock::lockOpenFile(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // the whole file, including what is appended beyond its end
    for (;;) {
        if (retryInterrupted([&] { return ::fcntl(fd, F_SETLK, &lock); }) == 0) {
            m_recordLocked = true;
            return true;
        }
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

namespace {

// Opens the file as the mode asks; created tells whether this open made it.
Fd openForLocking(const NativePath& path, LockedOpen mode, bool& readable, bool& created, int* error) {
    switch (mode) {
    case LockedOpen::Append:
        return Fd(openForAppending(path, &readable, error));
    case LockedOpen::Existing:
        return Fd(openForWriting(path, O_RDWR, false, error));
    case LockedOpen::ExistingOrNew: {
        Fd file(openForWriting(path, O_RDWR, false, error));
        if (!file.isOpen() && *error == ENOENT) {
            file = Fd(openForWriting(path, O_RDWR | O_EXCL, true, error));
            created = file.isOpen();
        }
        return file;
    }
    }
    return Fd();
}

} // namespace

LockedFile openLocked(const NativePath& path, LockedOpen mode, std::chrono::milliseconds wait) {
    LockedFile locked(SharedLock(path, wait));
    if (!locked.hold.isHeld()) {
        locked.error = locked.hold.error();
        return locked;
    }
    Fd file = openForLocking(path, mode, locked.readable, locked.created, &locked.error);
    if (!file.isOpen())
        return locked;
    // An append lands at the length the file server has, so that is asked of the server itself; the
    // update reads the status as the client gives it.
    const auto readStatus = [&] {
        if (mode == LockedOpen::Append)
            return serverStatus(file.get(), locked.status, &locked.error);
        if (::fstat(file.get(), &locked.status) == 0)
            return true;
        locked.error = errno;
        return false;
    };
    if (!locked.hold.lockOpenFile(file.get())) {
        locked.error = locked.hold.error();
    } else if (readStatus()) {
        locked.file = std::move(file);
        return locked;
    }
    // Nothing is left of an open that failed: a file it made goes again.
    if (locked.created)
        removeIfStill(path, file.get());
    locked.created = false;
    return locked;
}

} // namespace pbk
