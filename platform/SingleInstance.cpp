#include "platform/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace pbk {

SingleInstance::SingleInstance()
    : SingleInstance(defaultLockPath()) {}

SingleInstance::SingleInstance(const QString& lockPath)
    : m_lock(lockPath) {
    // Only a lock whose process is gone is stale; a live copy keeps it however long it runs.
    m_lock.setStaleLockTime(0);
}

bool SingleInstance::acquire() {
    if (m_lock.tryLock(0))
        return true;
    if (m_lock.error() != QLockFile::LockFailedError)
        return true;
    // Held, or stale and not removable: only a live holder keeps this copy out. A lock written on
    // another machine (a shared home) cannot be checked here and counts as held.
    qint64 pid = 0;
    QString host;
    QString application;
    if (!m_lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return true;
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return false;
    return !(::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

QString SingleInstance::defaultLockPath() {
    QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (directory.isEmpty())
        directory = QDir::tempPath();
    return directory + u"/pelbrook-"_s + QString::number(::getuid()) + u".lock"_s;
}

} // namespace pbk
