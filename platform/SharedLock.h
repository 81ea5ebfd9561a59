#pragma once

#include "platform/Fd.h"
#include "platform/Paths.h"

#include <QByteArray>

#include <chrono>
#include <memory>
#include <sys/stat.h>

namespace pbk {

// An exclusive hold on a shared file for the length of one write, taken the same way by every writer of
// it (each feedback append and an administrator's update), on every workstation. The protocol:
//  1. the lock beside the file, the directory NAME.lock (named by besideName(), so it fits the name
//     limit), made with mkdir, open to every user from the start: the file server alone decides who made
//     it, on every client. Its maker writes the note "holder" in it: "pelbrook PID HOST TOKEN BEAT",
//     TOKEN random, so that this hold is told from every other; while it holds, a heartbeat rewrites
//     BEAT every kBeat.
//     A waiter judges a lock by what it sees itself, on its own monotonic clock, never by the file
//     server's times against its own clock (workstation clocks disagree): the lock is left behind when
//     the same note stood unchanged for kStaleAfter of its looking, or when the note names a process of
//     this machine that is gone, or says the lock is free. It then takes the lock over in place: the
//     note is renamed aside within the lock, read back, and only when it is the very note judged stale
//     does the breaker write its own (else the note goes back). So the lock never leaves its place while
//     anyone holds it. A lock without a note that this user may not write into (its maker died before
//     it was open to all) is removed and made again.
//     A file, a named pipe or a link in the lock's place is waited on like a held lock, and judged as
//     one: unchanged for kStaleAfter, it is renamed aside beside it (leftAsidePath(); never opened nor
//     followed) and the lock is made. A folder with other things in it, and a left lock that cannot be
//     taken over, are waited on: a writer never writes without the lock. Only a directory in which this
//     user may make nothing at all (EACCES, EROFS on the mkdir) passes this step over, leaving the record
//     lock alone.
//  2. a POSIX record lock on the whole open file, which kernel mounts pass on to the file server. Where
//     the file system has none, this step is passed over.
//  3. the descriptor must still be the file at the path once both are held (another writer may have
//     renamed a new text over it while this one waited): else it is closed, opened and locked again.
// Each step waits at most until the deadline, so a holder that never lets go (a hung workstation, a
// planted file) costs the user a few seconds and a message, never a frozen program, and never a lost
// record. Release removes the lock only while its note still holds this holder's token; a lock directory
// that this user may not remove (another user's, in a sticky folder) is left with a note saying it is free.
// A holder checks stillHeld() before the step that makes its write the file's: a holder stalled past
// kStaleAfter may have had its lock taken over, which only the record lock (where there is one) holds out.
class SharedLock {
public:
    static constexpr std::chrono::milliseconds kDefaultWait{5000};
    // How often a holder rewrites its note while it holds the lock.
    static constexpr std::chrono::milliseconds kBeat{500};
    // A note seen unchanged this long has no live holder: several beats missed, and short enough that a
    // holder that died on another workstation is passed within the default wait.
    static constexpr std::chrono::milliseconds kStaleAfter{3000};

    // Takes step 1 for the file at path; check isHeld() (false: errno-style error() tells why, ETIMEDOUT
    // when another writer kept it past the wait).
    explicit SharedLock(const NativePath& path, std::chrono::milliseconds wait = kDefaultWait);
    ~SharedLock();
    // The hold passes on; the lock left behind holds nothing and removes nothing.
    SharedLock(SharedLock&& other) noexcept;
    SharedLock& operator=(SharedLock&&) = delete;
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

    // Takes step 2 on the file opened as fd, within what is left of the wait.
    bool lockOpenFile(int fd);
    // True while the lock directory still holds this holder's note (or was passed over): nobody took it
    // over meanwhile.
    bool stillHeld() const;

    bool isHeld() const { return m_held; }
    // True when one of the two steps really holds others out (not both passed over).
    bool isExclusive() const { return m_ownLockFile || m_recordLocked; }
    int error() const { return m_error; }
    bool pastDeadline() const { return std::chrono::steady_clock::now() >= m_deadline; }

    // The lock directory's path for the file at path.
    static NativePath lockFilePath(const NativePath& path);
    // Where a waiter moves what stood in the lock's place: "NAME.lock.left-" and six letters of its own,
    // beside the file (shortened as besideName() does).
    static NativePath leftAsidePath(const NativePath& path, const QString& letters);
    // True when the lock of the file at path stands free: left by a holder that might not remove it.
    static bool isLeftFree(const NativePath& path);

private:
    struct Heartbeat;

    bool takeOver(const QByteArray& lockPath, const QByteArray& staleNote);
    bool writeOwnNote(const QByteArray& lockPath);
    void release();

    NativePath m_lockFile;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_ownLockFile = false;
    // "pelbrook PID HOST TOKEN": what this holder's note begins with, so that it removes only its own.
    QByteArray m_token;
    std::unique_ptr<Heartbeat> m_heartbeat;
    // The disk refused this holder's note: its lock holds an empty one.
    bool m_emptyNote = false;
    bool m_held = false;
    bool m_recordLocked = false;
    int m_error = 0;
};

// How openLocked() opens the file it locks.
enum class LockedOpen {
    Append,        // for appending, created when missing; read-write where the user may read it
    Existing,      // read-write; a missing file does not open (ENOENT)
    ExistingOrNew, // read-write; a missing file is made new (EEXIST: another writer made one meanwhile)
};

// A shared file open for writing while its SharedLock holds others out.
struct LockedFile {
    explicit LockedFile(SharedLock lock)
        : hold(std::move(lock)) {}

    SharedLock hold;       // let go when this goes, after the file is closed
    Fd file;               // open once every step held; closed when not (error tells why)
    struct stat status {}; // the locked file's status: as its server has it for Append, else fstat's
    bool readable = false; // Append: the file is open read-write, so it can be read
    bool created = false;  // this open made the file
    int error = 0;         // errno-style; ETIMEDOUT when another writer held the lock past the wait

    bool isOpen() const { return file.isOpen(); }
};

// Every writer of a shared file goes through here: it takes the lock beside the file (step 1), opens the
// file as mode says, takes the record lock on it (step 2), and reads its status, all within `wait`. A
// failure at any step hands back a closed file and the error, and leaves no file this call made.
LockedFile openLocked(const NativePath& path, LockedOpen mode,
                      std::chrono::milliseconds wait = SharedLock::kDefaultWait);

} // namespace pbk
