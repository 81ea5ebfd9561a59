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

    // True when this copy now holds the lock; false when another copy runs.
    bool acquire();

    static QString defaultLockPath();

private:
    QLockFile m_lock;
};

} // namespace pbk
