#pragma once

#include "platform/Environment.h"

#include <QLockFile>
#include <QString>

namespace pbk {

// One running copy per user on this machine. The lock names the process that holds it, so the lock of a
// copy that crashed is taken over instead of keeping every later copy out. Only a lock in a folder this
// user owns, and no one else may write, counts: anyone may create folders and files in the shared
// temporary folder, and a lock planted there must not keep this user out.
class SingleInstance {
public:
    explicit SingleInstance(const QString& lockPath);

    // False when another copy of the program runs; true otherwise: this copy holds the lock, or the lock
    // could not be taken for another reason (its folder missing, not writable or not this user's own, a
    // stale lock this user cannot remove), and the program runs without it rather than never starting.
    bool acquire();

    // The lock in the user's runtime directory (XDG_RUNTIME_DIR) when it is set and is this user's own
    // with mode 0700, as the login manager makes it; else in the folder for this user's program state,
    // $XDG_STATE_HOME/pelbrook or ~/.local/state/pelbrook, made 0700 when it is missing. The empty text
    // when neither can be had: the program then runs without the lock.
    static QString defaultLockPath(const Environment& environment);

private:
    QString m_path;
    QLockFile m_lock;
};

} // namespace pbk
