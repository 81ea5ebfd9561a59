#include "platform/FileSystem.h"

#include "platform/Fd.h"
#include "platform/LocalTimes.h"
#include "platform/Paths.h"
#include "platform/WindowThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <type_traits>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace pbk {

namespace {

bool endsWithTxt(const char* name) {
    const std::size_t length = std::strlen(name);
    return length >= 4 && strncasecmp(name + length - 4, ".txt", 4) == 0;
}

// A name that is not UTF-8 (a client with a legacy code page wrote it) does not come back as the same
// bytes from its text, so every file operation would name another file: it is passed over rather than
// listed as an article that opens nothing. A name of ASCII bytes always comes back.
bool comesBackFromItsText(const char* name) {
    for (const char* c = name; *c; ++c) {
        if (static_cast<unsigned char>(*c) >= 0x80)
            return QFile::encodeName(QFile::decodeName(name)) == name;
    }
    return true;
}

} // namespace

namespace {

// Checks that a freshly opened file (opened with openFlags, non-blocking) is a regular file; -1 with
// error set (and the file closed) for anything else. A file opened for writing has its non-blocking flag
// cleared; one opened for reading keeps it, since it changes nothing for a regular file (and clearing it
// would be one more call per file of a list).
int keepRegular(Fd file, int openFlags, int* error, struct stat* status = nullptr) {
    if (!file.isOpen())
        return -1;
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) {
        *error = errno;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // The file status flags that F_SETFL changes are the access-independent ones it was opened with,
    // less O_NONBLOCK.
    if ((openFlags & O_ACCMODE) != O_RDONLY)
        ::fcntl(file.get(), F_SETFL, openFlags & (O_APPEND | O_ASYNC | O_DIRECT | O_NOATIME));
    if (status)
        *status = st;
    return file.release();
}

// Non-blocking, so that a named pipe with no writer cannot hold the open.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Opens the regular file `name`, relative to the open directory (AT_FDCWD: a path), for reading.
int openRegularAt(int directory, const QByteArray& name, int* error, struct stat* status) {
    return keepRegular(openFileAt(directory, name, kReadFlags, 0, error), kReadFlags, error, status);
}

// The ordinary, visible ".txt" files of the open directory, in the order it yields them, each with its
// status when wanted (one fstatat each) and otherwise only when the entry's type must be asked, until
// visit returns false. Faults, when given, receives what cut the listing short. A visitor that takes the
// name's bytes (const char*) gets them without a text made of them.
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
        if constexpr (std::is_invocable_v<Visit, const char*, const struct stat&>) {
            if (comesBackFromItsText(entry->d_name) && !visit(static_cast<const char*>(entry->d_name), st))
                break;
        } else {
            QString name = QFile::decodeName(entry->d_name);
            if (QFile::encodeName(name) == entry->d_name && !visit(std::move(name), st))
                break;
        }
    }
}

} // namespace

bool isTransportError(int error) {
    return error == EIO || error == ETIMEDOUT || error == ENOTCONN || error == EHOSTDOWN;
}

std::optional<QStringList> listTextFiles(const QString& directory) {
    return listTextFiles(NativePath::fromConfiguredDirectory(directory));
}

std::optional<QStringList> listTextFiles(const NativePath& directory) {
    return Directory(directory).textFiles();
}

Directory::Directory(const NativePath& path)
    : m_path(path) {
    checkOffWindowThread("Directory");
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
    visitTextFiles(m_dir, false, [&names](QString name, const struct stat&) {
        names.append(std::move(name));
        return true;
    });
    return names;
}

std::optional<QList<DatedFile>> Directory::datedTextFiles(ListingFaults* faults) const {
    if (!m_dir)
        return std::nullopt;
    QList<DatedFile> files;
    visitDatedTextFiles(
        [&files](DatedFile&& file) {
            files.append(std::move(file));
            return true;
        },
        faults);
    return files;
}

bool Directory::visitDatedTextFiles(const std::function<bool(DatedFile&&)>& take,
                                    ListingFaults* faults) const {
    if (!m_dir)
        return false;
    visitTextFiles(
        m_dir, true,
        [&take](QString name, const struct stat& st) {
            return take({std::move(name), st.st_mtim, qint64(st.st_size)});
        },
        faults);
    return true;
}

std::optional<qsizetype> Directory::countTextFilesSince(qint64 sinceMs) const {
    if (!m_dir)
        return std::nullopt;
    qsizetype count = 0;
    visitTextFiles(m_dir, true, [&count, sinceMs](const char*, const struct stat& st) {
        if (LocalTimes::msecs(st.st_mtim) >= sinceMs)
            ++count;
        return true;
    });
    return count;
}

int Directory::openRegularForReading(const QString& name, int* error, struct stat* status) const {
    if (!m_dir || !NativePath::isEntryName(name)) {
        *error = ENOENT;
        return -1;
    }
    return openRegularAt(::dirfd(m_dir), QFile::encodeName(name), error, status);
}

std::optional<QByteArray> Directory::readFile(const QString& name, qint64 largest, int* error) const {
    struct stat st {};
    const Fd file(openRegularForReading(name, error, &st));
    QByteArray bytes;
    if (!file.isOpen() || !readWholeFile(file.get(), bytes, error, qint64(st.st_size), largest))
        return std::nullopt;
    return bytes;
}

std::optional<QDateTime> modificationTime(const QString& path) {
    return modificationTime(NativePath::fromConfigured(path));
}

std::optional<QDateTime> modificationTime(const NativePath& path) {
    checkOffWindowThread("modificationTime");
    struct stat st {};
    if (!path.isValid() || ::stat(path.encoded().constData(), &st) != 0)
        return std::nullopt;
    return LocalTimes().at(st.st_mtim);
}

int openRegularForReading(const NativePath& path, int* error, struct stat* status) {
    if (!path.isValid()) {
        *error = ENOENT;
        return -1;
    }
    return openRegularAt(AT_FDCWD, path.encoded(), error, status);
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
    Fd file = openFile(native, openFlags, 0666, error);
    // A link planted between the look and the open.
    if (!file.isOpen() && *error == ELOOP)
        *error = EACCES;
    return keepRegular(std::move(file), openFlags, error);
}

bool readWholeFile(int fd, QByteArray& bytes, int* error, qint64 expected, qint64 largest) {
    bytes.clear();
    // One more byte than expected, so that one read takes the whole file where it is that long; never more
    // than one byte past the largest, and a status that claims more than kFirstReadMost is not taken at
    // its word (nor summed into an overflow): the rest comes in pieces, as for a file that grew.
    constexpr qint64 kFirstReadMost = qint64(256) * 1024 * 1024;
    const qint64 piece = std::min(std::max<qint64>(std::min(expected, kFirstReadMost), 4095), largest) + 1;
    for (;;) {
        if (bytes.size() > largest) {
            *error = EFBIG;
            return false;
        }
        const qsizetype old = bytes.size();
        const qint64 size = bytes.isEmpty() ? piece : qint64(64) * 1024;
        bytes.resize(old + qsizetype(size));
        const ssize_t got = readSomeAt(fd, bytes.data() + old, qsizetype(size), off_t(old), *error);
        bytes.resize(old + std::max<ssize_t>(got, 0));
        if (got < 0)
            return false;
        if (got == 0)
            return true;
    }
}

bool serverStatus(int fd, struct stat& status, int* error) {
    checkOffWindowThread("serverStatus");
    struct statx fresh {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &fresh) == 0 &&
        (fresh.stx_mask & STATX_SIZE)) {
        status = {};
        status.st_dev = makedev(fresh.stx_dev_major, fresh.stx_dev_minor);
        status.st_ino = ino_t(fresh.stx_ino);
        status.st_nlink = nlink_t(fresh.stx_nlink);
        status.st_mode = mode_t(fresh.stx_mode);
        status.st_uid = uid_t(fresh.stx_uid);
        status.st_gid = gid_t(fresh.stx_gid);
        status.st_size = off_t(fresh.stx_size);
        status.st_mtim = {time_t(fresh.stx_mtime.tv_sec), long(fresh.stx_mtime.tv_nsec)};
        return true;
    }
    if (::fstat(fd, &status) == 0)
        return true;
    *error = errno;
    return false;
}

bool readFromServer(int fd, QByteArray& bytes, struct stat& status, int* error) {
    if (!serverStatus(fd, status, error))
        return false;
    // A share client (a FUSE or a kernel SMB mount) reads through the page cache, which may still hold
    // what it read before another workstation wrote: dropping the file's clean pages sends the next read
    // to the server. O_DIRECT would do it too, but it wants aligned buffers and offsets and is refused
    // outright by some file systems (tmpfs) and FUSE clients; where this advice does nothing, the read is
    // what it was without it.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    return readWholeFile(fd, bytes, error, qint64(status.st_size));
}

bool pathNames(const NativePath& path, const struct stat& file, AtPath look) {
    checkOffWindowThread("pathNames");
    struct stat named {};
    const int looked = look == AtPath::Name ? ::lstat(path.encoded().constData(), &named)
                                            : ::stat(path.encoded().constData(), &named);
    return looked == 0 && named.st_dev == file.st_dev && named.st_ino == file.st_ino;
}

void removeIfStill(const NativePath& path, int fd) {
    struct stat made {};
    if (::fstat(fd, &made) == 0 && pathNames(path, made))
        ::unlink(path.encoded().constData());
}

bool canOpenForReading(const QString& path, QString* error) {
    int failure = 0;
    const Fd file(openRegularForReading(NativePath::fromConfigured(path), &failure));
    if (!file.isOpen()) {
        if (error)
            *error = systemErrorText(failure);
        return false;
    }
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
    const Fd file(openForAppending(NativePath::fromConfigured(path), &readable, &failure));
    if (!file.isOpen()) {
        if (error)
            *error = systemErrorText(failure);
        return false;
    }
    return true;
}

QString systemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString programDirectory() {
    return QCoreApplication::applicationDirPath();
}

} // namespace pbk
