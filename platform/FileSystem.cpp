#include "platform/FileSystem.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace pbk {

namespace {

bool endsWithTxt(const char* name) {
    const std::size_t length = std::strlen(name);
    return length >= 4 && strncasecmp(name + length - 4, ".txt", 4) == 0;
}

} // namespace

namespace {

// Clears the non-blocking flag (the file was opened with openFlags) of a freshly opened file once it is
// known to be a regular file; -1 with error set (and the file closed) for anything else.
int keepRegular(int fd, int openFlags, int* error, struct stat* status = nullptr) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *error = errno;
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return -1;
    }
    // The file status flags that F_SETFL changes are the access-independent ones it was opened with.
    ::fcntl(fd, F_SETFL, openFlags & (O_APPEND | O_NONBLOCK | O_ASYNC | O_DIRECT | O_NOATIME) & ~O_NONBLOCK);
    if (status)
        *status = st;
    return fd;
}

} // namespace

std::optional<QStringList> listTextFiles(const QString& directory) {
    return listTextFiles(NativePath::fromConfigured(directory.isEmpty() ? u"/"_s : directory));
}

std::optional<QStringList> listTextFiles(const NativePath& directory) {
    DIR* dir = ::opendir(directory.encoded().constData());
    if (!dir)
        return std::nullopt;
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.' || !endsWithTxt(entry->d_name))
            continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st {};
            regular = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (!regular)
            continue;
        // A name that is not UTF-8 (a client with a legacy code page wrote it) does not come back as the
        // same bytes from its text, so every file operation would name another file: it is passed over
        // rather than listed as an article that opens nothing.
        QString name = QFile::decodeName(entry->d_name);
        if (QFile::encodeName(name) == entry->d_name)
            names.append(std::move(name));
    }
    ::closedir(dir);
    return names;
}

QDateTime fileTime(const struct timespec& time) {
    // A file system may hold a time far beyond any date (tmpfs takes 2^62 seconds), whose milliseconds
    // would not fit: the seconds are clamped to the years 1 to 9999 before they are multiplied. The range
    // starts a day into the year 1, so that no time zone turns it into a local time before it.
    constexpr qint64 kFirstSecond = -62135510400; // 0001-01-02 00:00:00 UTC
    constexpr qint64 kLastSecond = 253402300799;  // 9999-12-31 23:59:59 UTC
    const qint64 seconds = std::clamp<qint64>(time.tv_sec, kFirstSecond, kLastSecond);
    const qint64 milliseconds = seconds == qint64(time.tv_sec) ? time.tv_nsec / 1000000 : 0;
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + milliseconds);
}

std::optional<QDateTime> modificationTime(const QString& path) {
    return modificationTime(NativePath::fromConfigured(path));
}

std::optional<QDateTime> modificationTime(const NativePath& path) {
    struct stat st {};
    if (!path.isValid() || ::stat(path.encoded().constData(), &st) != 0)
        return std::nullopt;
    return fileTime(st.st_mtim);
}

int openRegularForReading(const NativePath& path, int* error, struct stat* status) {
    if (!path.isValid()) {
        *error = ENOENT;
        return -1;
    }
    // Non-blocking, so that a named pipe with no writer cannot hold the open; cleared once it is known
    // to be a regular file.
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::open(path.encoded().constData(), flags);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    return keepRegular(fd, flags, error, status);
}

int openForWriting(const NativePath& path, int flags, bool create, int* error) {
    if (!path.isValid()) {
        *error = ENOENT;
        return -1;
    }
    const QByteArray native = path.encoded();
    int openFlags = flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    struct stat link {};
    if (::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        const qsizetype slash = path.path().lastIndexOf(u'/');
        const QByteArray directory =
            slash > 0 ? QFile::encodeName(path.path().left(slash)) : QByteArray(slash == 0 ? "/" : ".");
        struct stat owner {};
        if (::stat(directory.constData(), &owner) != 0 ||
            (link.st_uid != ::geteuid() && link.st_uid != owner.st_uid)) {
            *error = EACCES;
            return -1;
        }
        // Through a link the target must exist already: a dangling link never creates a file.
    } else {
        openFlags |= O_NOFOLLOW;
        if (create)
            openFlags |= O_CREAT;
    }
    const int fd = ::open(native.constData(), openFlags, 0666);
    if (fd < 0) {
        // A link planted between the look and the open.
        *error = errno == ELOOP ? EACCES : errno;
        return -1;
    }
    return keepRegular(fd, openFlags, error);
}

bool canOpenForReading(const QString& path, QString* error) {
    int failure = 0;
    const int fd = openRegularForReading(NativePath::fromConfigured(path), &failure);
    if (fd < 0) {
        if (error)
            *error = systemErrorText(failure);
        return false;
    }
    ::close(fd);
    return true;
}

int openForAppending(const NativePath& path, bool* readable, int* error) {
    // Read-write with append is what every client accepts (some share clients refuse write-only
    // appends); a drop-box share may let users add to the file without reading it.
    int fd = openForWriting(path, O_RDWR | O_APPEND, true, error);
    *readable = fd >= 0;
    if (fd < 0 && *error == EACCES)
        fd = openForWriting(path, O_WRONLY | O_APPEND, true, error);
    return fd;
}

bool canOpenForAppending(const QString& path, QString* error) {
    bool readable = false;
    int failure = 0;
    const int fd = openForAppending(NativePath::fromConfigured(path), &readable, &failure);
    if (fd < 0) {
        if (error)
            *error = systemErrorText(failure);
        return false;
    }
    ::close(fd);
    return true;
}

QString systemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString programDirectory() {
    return QCoreApplication::applicationDirPath();
}

} // namespace pbk
