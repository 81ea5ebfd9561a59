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

// Checks that a freshly opened file (opened with openFlags, non-blocking) is a regular file; -1 with
// error set (and the file closed) for anything else. A file opened for writing has its non-blocking flag
// cleared; one opened for reading keeps it, since it changes nothing for a regular file (and clearing it
// would be one more call per file of a list).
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
    if ((openFlags & O_ACCMODE) != O_RDONLY)
        ::fcntl(fd, F_SETFL,
                openFlags & (O_APPEND | O_NONBLOCK | O_ASYNC | O_DIRECT | O_NOATIME) & ~O_NONBLOCK);
    if (status)
        *status = st;
    return fd;
}

// Non-blocking, so that a named pipe with no writer cannot hold the open.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The ordinary, visible ".txt" files of the open directory, in the order it yields them, each with its
// status when wanted (one fstatat each) and otherwise only when the entry's type must be asked. Faults,
// when given, receives what cut the listing short.
template <typename Visit>
void visitTextFiles(DIR* dir, bool withStatus, Visit visit, ListingFaults* faults = nullptr) {
    ::rewinddir(dir);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (faults)
                faults->readError = errno;
            break;
        }
        if (entry->d_name[0] == '.' || !endsWithTxt(entry->d_name))
            continue;
        struct stat st {};
        bool regular = entry->d_type == DT_REG;
        const bool unknown = entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK;
        if (faults)
            ++faults->names;
        if (withStatus ? regular || unknown : unknown) {
            const bool found = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0;
            if (!found && faults && isTransportError(errno))
                ++faults->lostNames;
            regular = found && S_ISREG(st.st_mode);
        }
        if (!regular)
            continue;
        // A name that is not UTF-8 (a client with a legacy code page wrote it) does not come back as the
        // same bytes from its text, so every file operation would name another file: it is passed over
        // rather than listed as an article that opens nothing.
        QString name = QFile::decodeName(entry->d_name);
        if (QFile::encodeName(name) == entry->d_name)
            visit(std::move(name), st);
    }
}

} // namespace

bool isTransportError(int error) {
    return error == EIO || error == ETIMEDOUT || error == ENOTCONN || error == EHOSTDOWN;
}

std::optional<QStringList> listTextFiles(const QString& directory) {
    return listTextFiles(NativePath::fromConfigured(directory.isEmpty() ? u"/"_s : directory));
}

std::optional<QStringList> listTextFiles(const NativePath& directory) {
    return Directory(directory).textFiles();
}

LocalTimes::LocalTimes() {
    ::tzset();
}

namespace {

// A file system may hold a time far beyond any date (tmpfs takes 2^62 seconds), whose milliseconds would
// not fit: the seconds are clamped to the years 1 to 9999 before they are multiplied. The range starts a
// day into the year 1, so that no time zone turns it into a local time before it.
struct timespec clamped(const struct timespec& time) {
    constexpr qint64 kFirstSecond = -62135510400; // 0001-01-02 00:00:00 UTC
    constexpr qint64 kLastSecond = 253402300799;  // 9999-12-31 23:59:59 UTC
    const qint64 seconds = std::clamp<qint64>(time.tv_sec, kFirstSecond, kLastSecond);
    return {time_t(seconds), seconds == qint64(time.tv_sec) ? time.tv_nsec : 0};
}

} // namespace

QDateTime LocalTimes::at(const struct timespec& given) const {
    const struct timespec time = clamped(given);
    // localtime_r, unlike localtime, takes the time zone as tzset() last found it.
    struct tm local {};
    const time_t seconds = time.tv_sec;
    if (!::localtime_r(&seconds, &local))
        return QDateTime::fromMSecsSinceEpoch(msecs(time));
    return QDateTime::fromMSecsSinceEpoch(msecs(time), Qt::OffsetFromUTC, int(local.tm_gmtoff));
}

qint64 LocalTimes::msecs(const struct timespec& given) {
    const struct timespec time = clamped(given);
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

qint64 LocalTimes::startOfDay(const QDateTime& moment) const {
    // The moment less its time of day, at its own offset from UTC, is the day's start unless the offset
    // changed since midnight: then it is not 00:00 of that day, or not the first moment of it.
    const QDate day = moment.date();
    const qint64 start = moment.toMSecsSinceEpoch() - moment.time().msecsSinceStartOfDay();
    if (start % 1000 == 0) {
        const time_t seconds = time_t(start / 1000);
        const time_t before = seconds - 1;
        struct tm local {};
        struct tm previous {};
        if (::localtime_r(&seconds, &local) && ::localtime_r(&before, &previous) && local.tm_hour == 0 &&
            local.tm_min == 0 && local.tm_sec == 0 &&
            QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) == day &&
            QDate(previous.tm_year + 1900, previous.tm_mon + 1, previous.tm_mday) < day)
            return start;
    }
    return day.startOfDay().toMSecsSinceEpoch();
}

Directory::Directory(const NativePath& path)
    : m_path(path) {
    if (path.isValid())
        m_dir = ::opendir(path.encoded().constData());
}

Directory::~Directory() {
    if (m_dir)
        ::closedir(m_dir);
}

std::optional<QStringList> Directory::textFiles() const {
    if (!m_dir)
        return std::nullopt;
    QStringList names;
    visitTextFiles(m_dir, false,
                   [&names](QString name, const struct stat&) { names.append(std::move(name)); });
    return names;
}

std::optional<QList<DatedFile>> Directory::datedTextFiles(ListingFaults* faults) const {
    if (!m_dir)
        return std::nullopt;
    QList<DatedFile> files;
    visitTextFiles(
        m_dir, true,
        [&files](QString name, const struct stat& st) {
            files.append({std::move(name), st.st_mtim});
        },
        faults);
    return files;
}

int Directory::openRegularForReading(const QString& name, int* error, struct stat* status) const {
    if (!m_dir || !NativePath::isEntryName(name)) {
        *error = ENOENT;
        return -1;
    }
    const int fd = ::openat(::dirfd(m_dir), QFile::encodeName(name).constData(), kReadFlags);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    return keepRegular(fd, kReadFlags, error, status);
}

std::optional<QByteArray> Directory::readFile(const QString& name, qint64 largest, int* error) const {
    struct stat st {};
    const int fd = openRegularForReading(name, error, &st);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    const bool read = readWholeFile(fd, bytes, error, qint64(st.st_size), largest);
    ::close(fd);
    if (!read)
        return std::nullopt;
    return bytes;
}

QDateTime fileTime(const struct timespec& time) {
    return LocalTimes().at(time);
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
    const int fd = ::open(path.encoded().constData(), kReadFlags);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    return keepRegular(fd, kReadFlags, error, status);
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

bool readWholeFile(int fd, QByteArray& bytes, int* error, qint64 expected, qint64 largest) {
    bytes.clear();
    // One more byte than expected, so that one read takes the whole file where it is that long.
    qint64 piece = std::min<qint64>(std::max<qint64>(expected + 1, 4096), largest + 1);
    for (;;) {
        if (bytes.size() > largest) {
            *error = EFBIG;
            return false;
        }
        const qsizetype old = bytes.size();
        bytes.resize(old + qsizetype(piece));
        const ssize_t got = ::pread(fd, bytes.data() + old, std::size_t(piece), off_t(old));
        const int failure = errno;
        bytes.resize(old + std::max<ssize_t>(got, 0));
        if (got < 0 && failure == EINTR)
            continue;
        if (got < 0) {
            *error = failure;
            return false;
        }
        if (got == 0)
            return true;
        piece = qint64(64) * 1024;
    }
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
