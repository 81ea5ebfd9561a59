#pragma once

#include "platform/Fd.h"
#include "platform/Paths.h"

#include <QByteArray>

#include <chrono>
#include <sys/stat.h>

namespace pbk {

// An exclusive hold on a shared file for the length of one write, taken the same way by every writer of
// it (each feedback append and an administrator's update), on every workstation:
//  1. a lock beside it, the directory "NAME.lock", made with mkdir: the file server itself decides who
//     made it, so it holds across workstations and across clients that keep record locks to themselves
//     (FUSE mounts of a share) or that create "exclusive" files by looking first. The note "holder" in it
//     names the holder (program, process, machine); the lock is stale when that process is gone from this
//     machine, or when it is older than a minute, which no write takes. Where the directory allows
//     nothing new in it, or a stale lock cannot be moved out of the way, this step is passed over;
//  2. a POSIX record lock on the whole open file, which kernel mounts pass on to the file server. Where
//     the file system has none, this step is passed over.
// Each step waits at most until the deadline, so a holder that never lets go (a hung workstation, a
// stale lock on the server) costs the user a few seconds and a message, never a frozen program.
class SharedLock {
public:
    static constexpr std::chrono::milliseconds kDefaultWait{5000};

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

    bool isHeld() const { return m_held; }
    // True when one of the two steps really holds others out (not both passed over).
    bool isExclusive() const { return m_ownLockFile || m_recordLocked; }
    int error() const { return m_error; }

    // The lock file's path for the file at path.
    static NativePath lockFilePath(const NativePath& path);

private:
    NativePath m_lockFile;
    std::chrono::steady_clock::time_point m_deadline;
    std::chrono::steady_clock::time_point m_taken;
    bool m_ownLockFile = false;
    // What this writer wrote into its lock file, so that it removes only its own.
    QByteArray m_holder;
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
