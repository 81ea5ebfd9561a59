#pragma once

// Runs a piece of a test in a forked child, for what the test process itself cannot be: a user without
// root's power over permission bits (nobody, or a second user), or a process whose files may grow only so
// far (a write that fails part-way, as on a full disk). Use runInChild() from GUI-less tests: the child
// runs QtCore file code only. Also: starting a test program that is killed at a chosen write
// (startKilledAt()), or whose chosen calls fail (startWithFaults()).

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <functional>

#include <cerrno>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pbk::test {

// Drops to the user "nobody" (only when the test runs as root) before giving up the root user's groups:
// a process this user starts, the way a colleague's workstation runs.
inline void dropToNobody() {
    if (::geteuid() != 0)
        return;
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0)
        ::_exit(255);
}

// A second local user besides nobody, for a colleague at another desk: a user and group number that no
// account has, which only root can become.
constexpr uid_t kColleague = 4242;

// Drops to the user and group number uid (only when the test runs as root), without the root user's
// groups.
inline void dropToUser(uid_t uid) {
    if (::geteuid() != 0)
        return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(uid)) != 0 || ::setuid(uid) != 0)
        ::_exit(255);
}

struct ChildLimits {
    // Run as the unprivileged user "nobody" (only when the test runs as root); the fixture must be
    // reachable by that user (chmod the temporary directory).
    bool asNobody = false;
    // Run as this user and group number instead (only when the test runs as root); -1: not.
    long long asUser = -1;
    // The largest file the child may write, in bytes; a write beyond it fails with EFBIG. -1: no limit.
    long long fileSizeLimit = -1;
};

// The body's return value as the child's exit code; 255 when the child could not be set up.
inline int runInChild(const std::function<int()>& body, ChildLimits limits = {}) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return 255;
    if (pid == 0) {
        if (limits.fileSizeLimit >= 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{rlim_t(limits.fileSizeLimit), rlim_t(limits.fileSizeLimit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(255);
        }
        if (limits.asNobody)
            dropToNobody();
        if (limits.asUser >= 0)
            dropToUser(uid_t(limits.asUser));
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return 255;
    return WEXITSTATUS(status);
}

// How a forked child ended: the signal that ended it (0 when it exited) or else its exit code, and what it
// wrote to its standard output and error.
struct ChildEnding {
    int signal = 0;
    int exitCode = -1;
    QByteArray output;
};

// Runs body in a forked child that may end by a signal, as a failed assertion ends a process: how it
// ended and what it printed. The child prints through Qt's default message handler and dies of SIGABRT
// without Qt Test's crash report.
inline ChildEnding runInChildToItsEnd(const std::function<int()>& body) {
    int ends[2];
    if (::pipe(ends) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        ::dup2(ends[1], STDOUT_FILENO);
        ::dup2(ends[1], STDERR_FILENO);
        std::signal(SIGABRT, SIG_DFL);
        qInstallMessageHandler(nullptr);
        ::_exit(body());
    }
    ::close(ends[1]);
    ChildEnding ending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got > 0)
            ending.output.append(buffer, got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(ends[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return ending;
    if (WIFSIGNALED(status))
        ending.signal = WTERMSIG(status);
    else if (WIFEXITED(status))
        ending.exitCode = WEXITSTATUS(status);
    return ending;
}

// The process will run as "nobody" when started.
inline void runAsNobody(QProcess& process) {
    process.setChildProcessModifier(dropToNobody);
}

// The process will run as the user and group number uid when started.
inline void runAsUser(QProcess& process, uid_t uid) {
    process.setChildProcessModifier([uid] { dropToUser(uid); });
}

// Starts program with arguments under strace with faults injected, each "SYSCALL:WHAT:when=N" as strace's
// -e inject= takes it ("pwrite64:error=ENOSPC:when=2" fails the second pwrite64 with ENOSPC before it does
// anything; "rename:signal=SIGKILL:when=1" kills the process on entering its first rename). Only the
// main thread is traced. The test checks that strace is installed (QStandardPaths::findExecutable) and
// skips without it.
inline void startWithFaults(QProcess& process, const QString& program, const QStringList& arguments,
                            const QStringList& faults) {
    using namespace Qt::StringLiterals;
    // The leak checker of a sanitizer build cannot work under a tracer, and would fail the run.
    QProcessEnvironment environment = process.processEnvironment().isEmpty()
                                          ? QProcessEnvironment::systemEnvironment()
                                          : process.processEnvironment();
    const QString sanitizer = environment.value(u"ASAN_OPTIONS"_s);
    environment.insert(u"ASAN_OPTIONS"_s,
                       sanitizer + (sanitizer.isEmpty() ? u""_s : u":"_s) + u"detect_leaks=0"_s);
    process.setProcessEnvironment(environment);
    QStringList traced;
    for (const QString& fault : faults)
        traced.append(fault.section(u':', 0, 0));
    QStringList options{u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s, u"trace="_s + traced.join(u',')};
    for (const QString& fault : faults)
        options << u"-e"_s << u"inject="_s + fault;
    process.start(QStandardPaths::findExecutable(u"strace"_s), options + QStringList{program} + arguments);
}

// Starts program with arguments under strace, which kills it (SIGKILL) on entering its nth call of
// syscall, before the call does anything: a process killed at one chosen write.
inline void startKilledAt(QProcess& process, const QString& program, const QStringList& arguments,
                          const QString& syscall, int nth) {
    using namespace Qt::StringLiterals;
    startWithFaults(process, program, arguments, {u"%1:signal=SIGKILL:when=%2"_s.arg(syscall).arg(nth)});
}

// True when the running process pid has the file at path open.
inline bool holdsOpen(qint64 pid, const QString& path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : descriptors.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == target)
            return true;
    }
    return false;
}

} // namespace pbk::test
