#include "platform/SharedLock.h"

#include "platform/Fd.h"
#include "platform/FileSystem.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sched.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace pbk {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPollInterval = 25ms;
constexpr auto kRemoveWait = 2000ms;
// How often a waiter looks into a lock it cannot make: often enough to judge kStaleAfter, rarely enough
// that a dozen waiters do not load a share client (each look is several round trips).
constexpr auto kLookInterval = 200ms;
const QByteArray kNote = "holder";
// A note renamed aside by a writer taking a left lock over: "holder.broken-RANDOM".
const QByteArray kBrokenPrefix = "holder.broken-";
// The note a holder leaves in a lock directory it may not remove (another user's, in a sticky folder):
// the lock is free, and the next writer takes it over in place at once.
const QByteArray kFreeNote = "pelbrook free\n";

QByteArray randomHex() {
    return QByteArray::number(QRandomGenerator::system()->generate64(), 16);
}

QByteArray inLock(const QByteArray& lockPath, const QByteArray& name) {
    return lockPath + '/' + name;
}

// The beat, of fixed width, so that each rewrite covers the one before.
QByteArray noteText(const QByteArray& token, quint32 beat) {
    return token + ' ' + QByteArray::number(beat).rightJustified(10, '0') + '\n';
}

// Read without waiting: a named pipe in its place must not hold the writer up. Empty when there is none.
QByteArray readNote(const QByteArray& notePath) {
    int error = 0;
    const Fd note(openRegularForReading(NativePath(QFile::decodeName(notePath)), &error));
    if (!note.isOpen())
        return {};
    char text[512];
    const ssize_t got = readSome(note.get(), text, sizeof text, error);
    return got > 0 ? QByteArray(text, qsizetype(got)) : QByteArray();
}

// Which file a status names: its kind, device and inode.
QByteArray identityOf(const struct stat& st) {
    return QByteArray::number(st.st_mode & S_IFMT) + ' ' + QByteArray::number(quint64(st.st_dev)) + ' ' +
           QByteArray::number(quint64(st.st_ino));
}

// What a waiter sees in the lock's place.
struct Look {
    enum Kind { Nothing, Lock, Other } kind = Nothing;
    QByteArray note; // a Lock's note; empty while its maker has not written it yet
    // For Other: which file it is, and that with its length and times, which change when it does; empty
    // when it could not be looked at.
    QByteArray identity;
    QByteArray state;

    bool operator==(const Look&) const = default;
};

// A lock as writers make it is a directory holding its note and, for a moment, a note renamed aside by a
// writer taking it over. Anything else there (a file, a pipe, a link) is no lock of ours: it is waited on
// like a held lock, and moved aside once it stood unchanged for kStaleAfter. A waiter looks every
// kLookInterval, so a look is what a share client does cheaply (a status and one small read); what else
// the directory holds is asked only by holdsOnlyNotes() before a take-over.
Look lookAt(const QByteArray& lockPath) {
    struct stat st {};
    if (::lstat(lockPath.constData(), &st) != 0)
        return {errno == ENOENT ? Look::Nothing : Look::Other, {}, {}, {}};
    if (!S_ISDIR(st.st_mode)) {
        const QByteArray identity = identityOf(st);
        return {Look::Other,
                {},
                identity,
                identity + ' ' + QByteArray::number(qint64(st.st_size)) + ' ' +
                    QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
                    QByteArray::number(st.st_mtim.tv_nsec) + ' ' +
                    QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.' +
                    QByteArray::number(st.st_ctim.tv_nsec)};
    }
    return {Look::Lock, readNote(inLock(lockPath, kNote)), {}, {}};
}

// Moves what stood in the lock's place (a file, a named pipe, a link: renamed, so never opened nor
// followed) to `aside`, beside it in the same folder, when it is still the file judged left there. Should
// the rename have moved something else (a writer's new lock, made in the moment between), that is put
// back. True when the thing judged is aside.
bool moveAside(const QByteArray& lockPath, const QByteArray& aside, const QByteArray& identity) {
    struct stat st {};
    if (::lstat(lockPath.constData(), &st) != 0 || identityOf(st) != identity)
        return false;
    // In a sticky folder another user's file stays where it is, and is waited on.
    if (::rename(lockPath.constData(), aside.constData()) != 0)
        return false;
    if (::lstat(aside.constData(), &st) == 0 && identityOf(st) == identity)
        return true;
    (void)::rename(aside.constData(), lockPath.constData());
    return false;
}

// Makes the lock directory open to every user from the start, whatever the umask, so that a writer killed
// right after the mkdir leaves a lock that others may write their note into (and a sticky folder would
// let nobody else remove): made by a thread of its own whose umask is 0, since a thread that unshares its
// file-system attributes has a umask of its own (the process's umask, shared by its threads, is never
// changed). Where no such thread can be had, made here, with the umask's mode.
int makeOpenDirectory(const QByteArray& path) {
    int result = -1;
    int error = 0;
    bool made = false;
    try {
        std::thread maker([&] {
            if (::unshare(CLONE_FS) != 0)
                return;
            ::umask(0);
            result = retryInterrupted([&] { return ::mkdir(path.constData(), 0777); });
            error = errno;
            made = true;
        });
        maker.join();
    } catch (const std::system_error&) {
        made = false;
    }
    if (!made) {
        result = retryInterrupted([&] { return ::mkdir(path.constData(), 0777); });
        error = errno;
    }
    errno = error;
    return result;
}

// The names in a lock directory, "." and ".." left out; nothing when it cannot be listed.
std::optional<QList<QByteArray>> namesInLock(const QByteArray& lockPath) {
    DIR* dir = ::opendir(lockPath.constData());
    if (!dir)
        return std::nullopt;
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

// True when the directory holds nothing but a note and notes renamed aside: a folder with other things in
// it is somebody's, never a lock to take over.
bool holdsOnlyNotes(const QByteArray& lockPath) {
    const std::optional<QList<QByteArray>> names = namesInLock(lockPath);
    return names && std::all_of(names->begin(), names->end(), [](const QByteArray& name) {
               return name == kNote || name.startsWith(kBrokenPrefix);
           });
}

// Removes the notes renamed aside by writers that died while taking a lock over.
void removeBrokenNotes(const QByteArray& lockPath) {
    for (const QByteArray& name : namesInLock(lockPath).value_or(QList<QByteArray>())) {
        if (name.startsWith(kBrokenPrefix))
            ::unlink(inLock(lockPath, name).constData());
    }
}

// True when the note names a process of this machine that no longer runs. Another machine's holder is
// judged by its heartbeat alone.
bool holderGone(const QByteArray& note) {
    if (note == kFreeNote)
        return true;
    const QList<QByteArray> fields = note.trimmed().split(' ');
    if (fields.size() < 4 || fields[0] != "pelbrook" || fields[2] != QSysInfo::machineHostName().toUtf8())
        return false;
    bool ok = false;
    const qint64 pid = fields[1].toLongLong(&ok);
    if (!ok || pid <= 0 || pid == qint64(::getpid()))
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// A share client that stumbles for a moment (an SMB client answering EIO while it reconnects): worth
// another try within the wait.
bool isPassing(int error) {
    return error == EIO || error == EAGAIN || error == ENOTCONN || error == ETIMEDOUT;
}

// The directory allows nothing new in it at all: the record lock alone has to do.
bool noLockPossible(int error) {
    return error == EACCES || error == EROFS;
}

bool lockingUnsupported(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL;
}

} // namespace

// While the lock is held, a thread rewrites the holder's note every beat through the note's own
// descriptor, so that waiters elsewhere see a live holder. A write holds the lock for milliseconds; the
// beat is there for the long ones (an update of a large article on a slow share), which must not look
// left behind.
struct SharedLock::Heartbeat {
    Fd note;
    QByteArray token;
    std::mutex mutex;
    std::condition_variable stop;
    bool stopping = false;
    std::thread thread;

    Heartbeat(Fd file, QByteArray holderToken)
        : note(std::move(file))
        , token(std::move(holderToken)) {
        thread = std::thread([this] { beat(); });
    }
    ~Heartbeat() { stopBeating(); }
    // Stops the rewrites; the note stays open until this goes.
    void stopBeating() {
        if (!thread.joinable())
            return;
        {
            const std::lock_guard<std::mutex> guard(mutex);
            stopping = true;
        }
        stop.notify_all();
        thread.join();
    }
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;

    void beat() {
        std::unique_lock<std::mutex> guard(mutex);
        for (quint32 n = 1; !stop.wait_for(guard, SharedLock::kBeat, [this] { return stopping; }); ++n) {
            int error = 0;
            writeAllAt(note.get(), noteText(token, n), 0, error);
        }
    }
};

NativePath SharedLock::lockFilePath(const NativePath& path) {
    return path.beside(QString(), QStringLiteral(".lock"));
}

NativePath SharedLock::leftAsidePath(const NativePath& path, const QString& letters) {
    return path.beside(QString(), QStringLiteral(".lock.left-") + letters);
}

bool SharedLock::isLeftFree(const NativePath& path) {
    return readNote(inLock(lockFilePath(path).encoded(), kNote)) == kFreeNote;
}

SharedLock::SharedLock(const NativePath& path, std::chrono::milliseconds wait)
    : m_lockFile(lockFilePath(path))
    , m_deadline(Clock::now() + wait) {
    if (!m_lockFile.isValid()) {
        m_error = ENOENT;
        return;
    }
    // Where something else found in the lock's place goes: a name of this waiter's own each time.
    const auto aside = [&path] {
        return leftAsidePath(path, QString::fromLatin1(randomHex().rightJustified(6, '0').right(6)))
            .encoded();
    };
    const QByteArray lockPath = m_lockFile.encoded();
    m_token = "pelbrook " + QByteArray::number(qint64(::getpid())) + ' ' +
              QSysInfo::machineHostName().toUtf8() + ' ' + randomHex();
    // What this waiter last saw in the lock's place, and since when by its own clock.
    Look seen;
    Clock::time_point seenSince = Clock::now();
    Clock::time_point nextLook = Clock::now();
    for (;;) {
        // Making a directory is decided by the file server alone, on every client; an exclusive create is
        // not (some share clients look first and then create). Others may write into it: they take over
        // the lock of a holder that died (the mode is set again, for a lock made with the umask's).
        if (makeOpenDirectory(lockPath) == 0) {
            ::chmod(lockPath.constData(), 0777);
            if (writeOwnNote(lockPath))
                return;
            // A lock without this maker's note is not this maker's: a writer that judged it left
            // behind wrote its own (EEXIST), or the note could not be written and the lock goes again.
            if (m_error != EEXIST)
                ::rmdir(lockPath.constData());
            m_error = 0;
        } else {
            const int error = errno;
            if (error != EEXIST && !isPassing(error)) {
                if (noLockPossible(error)) {
                    m_held = true;
                    return;
                }
                m_error = error;
                return;
            }
            if (error == EEXIST && Clock::now() >= nextLook) {
                const Look look = lookAt(lockPath);
                const auto now = Clock::now();
                nextLook = now + kLookInterval;
                if (look != seen) {
                    seen = look;
                    seenSince = now;
                }
                const bool stale = now - seenSince >= kStaleAfter;
                if (look.kind == Look::Lock && (holderGone(look.note) || stale) && holdsOnlyNotes(lockPath) &&
                    takeOver(lockPath, look.note))
                    return;
                // Something that is no lock, left in its place unchanged: judged as a lock left behind.
                if (look.kind == Look::Other && stale && !look.identity.isEmpty() &&
                    moveAside(lockPath, aside(), look.identity))
                    continue;
            }
        }
        if (pastDeadline()) {
            if (m_error == 0)
                m_error = ETIMEDOUT;
            return;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Writes this holder's note into a lock directory that has none; the lock is held once it is written. A
// note the disk refuses (full, or past the writer's size limit) is left empty: the lock still holds for
// this short write, and others take it over once it stood unchanged for kStaleAfter.
bool SharedLock::writeOwnNote(const QByteArray& lockPath) {
    int error = 0;
    Fd note =
        openFile(inLock(lockPath, kNote), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644, &error);
    if (!note.isOpen()) {
        m_error = error;
        return false;
    }
    if (!writeAll(note.get(), noteText(m_token, 0), error)) {
        int ignored = 0;
        if (isPassing(error) || !truncateTo(note.get(), 0, ignored)) {
            ::unlink(inLock(lockPath, kNote).constData());
            m_error = error;
            return false;
        }
        m_emptyNote = true;
    } else {
        m_heartbeat = std::make_unique<Heartbeat>(std::move(note), m_token);
    }
    m_ownLockFile = true;
    m_held = true;
    m_error = 0;
    return true;
}

// Takes over a lock judged left behind with staleNote in it. Of several writers that judged it so at
// once, only the one whose rename moved the note aside goes on, and it goes on only when what it moved is
// the note it judged: a note that changed meanwhile (a live holder's beat, a new holder) is put back.
bool SharedLock::takeOver(const QByteArray& lockPath, const QByteArray& staleNote) {
    const QByteArray notePath = inLock(lockPath, kNote);
    const QByteArray aside = inLock(lockPath, kBrokenPrefix + randomHex());
    if (::rename(notePath.constData(), aside.constData()) != 0) {
        // Its maker died before its note: the first to write a note takes it. One that this user may not
        // write into (its maker died before it opened the lock to all) is removed and made again, where
        // the folder allows; otherwise it stays as it is, waited on like a held one.
        const bool taken = errno == ENOENT && staleNote.isEmpty() && writeOwnNote(lockPath);
        if (!taken && staleNote.isEmpty() && (m_error == EACCES || m_error == EPERM))
            (void)::rmdir(lockPath.constData());
        if (!taken)
            m_error = 0;
        return taken;
    }
    if (readNote(aside) != staleNote) {
        // Should even this fail, the lock looks like one whose maker died before its note: others take
        // it over once it stood so for kStaleAfter, long after the holder's write of milliseconds.
        (void)::rename(aside.constData(), notePath.constData());
        return false;
    }
    const bool taken = writeOwnNote(lockPath);
    if (!taken)
        m_error = 0;
    ::unlink(aside.constData());
    return taken;
}

SharedLock::SharedLock(SharedLock&& other) noexcept
    : m_lockFile(std::move(other.m_lockFile))
    , m_deadline(other.m_deadline)
    , m_ownLockFile(std::exchange(other.m_ownLockFile, false))
    , m_token(std::move(other.m_token))
    , m_heartbeat(std::move(other.m_heartbeat))
    , m_emptyNote(other.m_emptyNote)
    , m_held(std::exchange(other.m_held, false))
    , m_recordLocked(std::exchange(other.m_recordLocked, false))
    , m_error(other.m_error) {}

SharedLock::~SharedLock() {
    if (m_ownLockFile)
        release();
}

bool SharedLock::stillHeld() const {
    if (!m_held)
        return false;
    if (!m_ownLockFile)
        return true;
    const QByteArray note = readNote(inLock(m_lockFile.encoded(), kNote));
    return m_emptyNote ? note.isEmpty() : note.startsWith(m_token + ' ');
}

// Removes the lock while its note is still this holder's: a holder whose heartbeat stalled may have been
// judged gone and its lock taken over, and that lock now is another's. Notes renamed aside by writers
// that died while taking a lock over go with it, so nothing beside the file grows. A share may refuse to
// remove what it has not finished closing yet: try again for a moment. A lock directory this user may not
// remove (another user made it, in a sticky folder) stays, with a note that says it is free.
void SharedLock::release() {
    const QByteArray lockPath = m_lockFile.encoded();
    const QByteArray notePath = inLock(lockPath, kNote);
    // The note is read back while this holder still has it open: a share client may refuse to open a
    // file it has only just closed (SMB reports the close to the server late).
    if (m_heartbeat)
        m_heartbeat->stopBeating();
    const QByteArray note = readNote(notePath);
    m_heartbeat.reset();
    if (m_emptyNote ? !note.isEmpty() : !note.startsWith(m_token + ' '))
        return;
    const auto giveUp = Clock::now() + kRemoveWait;
    bool noteGone = false;
    for (;;) {
        if (!noteGone)
            noteGone = ::unlink(notePath.constData()) == 0 || errno == ENOENT;
        if (::rmdir(lockPath.constData()) == 0 || errno == ENOENT)
            return;
        if ((errno == EPERM || errno == EACCES) && noteGone) {
            int error = 0;
            const Fd freeNote =
                openFile(notePath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644, &error);
            if (freeNote.isOpen())
                writeAll(freeNote.get(), kFreeNote, error);
            return;
        }
        if (errno == ENOTEMPTY || errno == EEXIST)
            removeBrokenNotes(lockPath);
        if (Clock::now() >= giveUp)
            return;
        std::this_thread::sleep_for(kPollInterval);
    }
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
        if (pastDeadline()) {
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

// True while the descriptor is still the file the path names: same device and inode, and not unlinked.
// Another writer may have renamed a new text over the path while this one waited for the record lock.
// (A FUSE share client numbers its inodes itself; it does not see another workstation's rename at all,
// which is why every writer holds the lock directory before it opens the file. A renumbering it makes
// costs a retry, never a write into the wrong file.)
bool stillAtPath(const NativePath& path, int fd) {
    struct stat held {};
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && pathNames(path, held, AtPath::FollowLinks);
}

} // namespace

LockedFile openLocked(const NativePath& path, LockedOpen mode, std::chrono::milliseconds wait) {
    LockedFile locked(SharedLock(path, wait));
    if (!locked.hold.isHeld()) {
        locked.error = locked.hold.error();
        return locked;
    }
    for (;;) {
        locked.created = false;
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
        // Closing lets the record lock go; when the file at the path is another, it is opened and locked
        // again.
        bool again = false;
        if (!locked.hold.lockOpenFile(file.get())) {
            locked.error = locked.hold.error();
        } else if (stillAtPath(path, file.get())) {
            if (readStatus()) {
                locked.file = std::move(file);
                return locked;
            }
        } else {
            again = !locked.hold.pastDeadline();
            locked.error = ETIMEDOUT;
        }
        // Nothing is left of an open that failed: a file it made goes again.
        if (locked.created)
            removeIfStill(path, file.get());
        locked.created = false;
        if (!again)
            return locked;
    }
}

} // namespace pbk
