#pragma once

// Small fixture helpers: real files in a temporary folder, with modification times set on purpose.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace pbk::test {

// Sets the file's modification time, and its access time to the same moment in the same call. An SMB
// client sends a file's times in one request and drops a change of one of them alone, so on a share a
// fixture that set only the modification time would silently keep the old one.
inline void setFileTimes(const QString& path, const QDateTime& modified) {
    const qint64 msecs = modified.toMSecsSinceEpoch();
    timespec times[2];
    times[0].tv_sec = time_t(msecs / 1000);
    times[0].tv_nsec = long(msecs % 1000) * 1000000;
    times[1] = times[0];
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        qFatal("cannot set the times of fixture %s", qPrintable(path));
}

// Writes bytes to path (creating its directory) and sets its modification time (and access time) when one
// is given.
inline QString writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write fixture %s", qPrintable(path));
    file.write(bytes);
    file.close();
    if (modified.isValid())
        setFileTimes(path, modified);
    return path;
}

// The names of a folder's entries in the order the file system lists them (what a listing in directory
// order must follow), "." and ".." and hidden names left out.
inline QStringList listingOrder(const QString& folder) {
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
        if (entry->d_name[0] != '.')
            names.append(QFile::decodeName(entry->d_name));
    }
    if (dir)
        ::closedir(dir);
    return names;
}

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace pbk::test
