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
        if (regular)
            names.append(QFile::decodeName(entry->d_name));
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
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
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

bool canOpenForAppending(const QString& path, QString* error) {
    const int fd = ::open(QFile::encodeName(localPath(path)).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error)
            *error = systemErrorText(errno);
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
