#pragma once

#include <QLockFile>
#include <QString>

namespace pbk {

// One running copy per user on this machine. The lock names the process that holds it, so the lock of a
// copy that crashed is taken over instead of keeping every later copy out.
class SingleInstance {
public:
    // The lock in the user's runtime directory.
    SingleInstance();
    explicit SingleInstance(const QString& lockPath);

    // False when another copy of the program runs; true otherwise: this copy holds the lock, or the lock
    // could not be taken for another reason (its folder missing or not writable, a stale lock this user
    // cannot remove), and the program runs without it rather than never starting.
    bool acquire();

    static QString defaultLockPath();

private:
    QLockFile m_lock;
};

} // namespace pbk
