#pragma once

// A share that is slow or stops answering, for the suites run under the preloaded fault shim
// (tests/fault_shim.cpp): every file call on a path under `folder` waits, and waits for as long as the flag
// file exists, as a call into a share whose server has stopped answering waits. And a probe that shows the
// windows' thread kept answering meanwhile.

#include "platform/FileWork.h"
#include "support/TestFiles.h"
#include "support/ThreadProbe.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <dlfcn.h>

namespace pbk::test {

// The folder is slow (every call on it first waits delayUs microseconds) and, while frozen, stops
// answering until it is thawed. Thawed when the guard goes, which waits until every worker that waited
// has come back before the folder is an ordinary one again.
class FrozenShare {
public:
    // folder: the share, which the test's fixtures lie in; flag: a file outside it.
    FrozenShare(const QString& folder, const QString& flag, int delayUs = 0)
        : m_flag(flag) {
        qputenv("PBK_TEST_SLOW_UNDER", QFile::encodeName(folder));
        qputenv("PBK_TEST_SLOW_US", QByteArray::number(delayUs));
        qputenv("PBK_TEST_FROZEN_WHILE", QFile::encodeName(flag));
    }
    ~FrozenShare() {
        thaw();
        if (!QTest::qWaitFor([] { return waiting() == 0 && fileWorkers().activeThreadCount() == 0; }))
            qWarning("a file worker still waits on the test file system");
        qunsetenv("PBK_TEST_SLOW_UNDER");
        qunsetenv("PBK_TEST_SLOW_US");
        qunsetenv("PBK_TEST_FROZEN_WHILE");
    }
    FrozenShare(const FrozenShare&) = delete;
    FrozenShare& operator=(const FrozenShare&) = delete;

    // False when the suite does not run under the shim.
    static bool available() { return ::dlsym(RTLD_DEFAULT, "pbk_fault_shim_loaded") != nullptr; }

    void freeze() { writeFile(m_flag, "frozen"); }
    // The first write there freezes, once all before it was answered: a server that stops answering
    // part-way through a write.
    void freezeAtFirstWrite() { qputenv("PBK_TEST_FREEZE_AT_WRITE", "1"); }
    void thaw() {
        // A write after the thaw must not freeze again.
        qunsetenv("PBK_TEST_FREEZE_AT_WRITE");
        QFile::remove(m_flag);
    }

    // How many calls wait on the freeze now; 0 without the shim.
    static int waiting() {
        using Waiting = int (*)();
        static const auto count = reinterpret_cast<Waiting>(::dlsym(RTLD_DEFAULT, "pbk_fault_shim_waiting"));
        return count ? count() : 0;
    }

private:
    QString m_flag;
};

// A probe of the windows' thread that ticks from its making on: ticks that go on coming while a call into
// a frozen share is pending show that the windows' thread was not held up by it.
class TimerProbe : public ThreadProbe {
public:
    TimerProbe() { start(); }
};

} // namespace pbk::test
