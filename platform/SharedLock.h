#pragma once

#include "platform/Paths.h"

#include <chrono>

#include <sys/types.h>

namespace pbk {

// An exclusive hold on a shared file for the length of one write, taken the same way by every writer of
// it (each feedback append and an administrator's update), on every workstation:
//  1. a lock file beside it, "NAME.lock", created exclusively: the file server itself decides who has it,
//     so it holds across workstations and across clients that keep record locks to themselves (FUSE
//     mounts of a share). It names its holder (program, process, machine) and is stale when that
//     process is gone from this machine, or when it is older than a minute, which no write takes. Where
//     the directory allows no new file, or a stale lock file cannot be removed, this step is passed over;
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
    bool m_ownLockFile = false;
    // The lock file this writer made, so that it removes only its own.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_held = false;
    bool m_recordLocked = false;
    int m_error = 0;
};

} // namespace pbk
