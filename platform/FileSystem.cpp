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

std::optional<QStringList> listTextFiles(const QString& directory) {
    const QByteArray local = QFile::encodeName(localPath(directory.isEmpty() ? u"/"_s : directory));
    DIR* dir = ::opendir(local.constData());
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

std::optional<QDateTime> modificationTime(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(localPath(path)).constData(), &st) != 0)
        return std::nullopt;
    // A file system may hold a time far beyond any date (tmpfs takes 2^62 seconds), whose milliseconds
    // would not fit: the seconds are clamped to the years 1 to 9999 before they are multiplied. The range
    // starts a day into the year 1, so that no time zone turns it into a local time before it.
    constexpr qint64 kFirstSecond = -62135510400; // 0001-01-02 00:00:00 UTC
    constexpr qint64 kLastSecond = 253402300799;  // 9999-12-31 23:59:59 UTC
    const qint64 seconds = std::clamp<qint64>(st.st_mtim.tv_sec, kFirstSecond, kLastSecond);
    const qint64 milliseconds = seconds == st.st_mtim.tv_sec ? st.st_mtim.tv_nsec / 1000000 : 0;
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + milliseconds);
}

bool canOpenForReading(const QString& path, QString* error) {
    const int fd = ::open(QFile::encodeName(localPath(path)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = systemErrorText(errno);
        return false;
    }
    struct stat st {};
    const bool directory = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    if (directory) {
        if (error)
            *error = systemErrorText(EISDIR);
        return false;
    }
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
