#include "platform/FileSystem.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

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

// Clears the non-blocking flag of a freshly opened file once it is known to be a regular file; -1 with
// error set (and the file closed) for anything else.
int keepRegular(int fd, int* error) {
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
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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
    const qint64 msecs = qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(msecs);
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

int openRegularForReading(const NativePath& path, int* error) {
    if (!path.isValid()) {
        *error = ENOENT;
        return -1;
    }
    // Non-blocking, so that a named pipe with no writer cannot hold the open; cleared once it is known
    // to be a regular file.
    const int fd = ::open(path.encoded().constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    return keepRegular(fd, error);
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
    return keepRegular(fd, error);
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
