#pragma once

// The test file system (tests/fault_shim.cpp, preloaded) as a window suite uses it: a folder made slow or
// frozen, and a probe that shows whether the windows' thread kept answering meanwhile.

#include "platform/FileWork.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QString>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>

namespace pbk::test {

// True when the suite runs over the test file system.
inline bool faultShimLoaded() {
    return ::dlsym(RTLD_DEFAULT, "pbk_fault_shim_loaded") != nullptr;
}

// Ticks every 10 ms on the windows' thread: while the ticks keep coming, the windows answer.
class TimerProbe {
public:
    TimerProbe() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_ticks; });
        m_timer.start(10);
    }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    int m_ticks = 0;
};

// How many calls into the test file system wait on its freeze now; 0 without the shim.
inline int callsWaiting() {
    static const auto waiting = reinterpret_cast<int (*)()>(::dlsym(RTLD_DEFAULT, "pbk_fault_shim_waiting"));
    return waiting ? waiting() : 0;
}

// A folder made slow or frozen by the test file system: every call on it waits delayUs microseconds, and,
// while frozen, until it is thawed, as calls into a share whose server has stopped answering wait. Thawed
// when the guard goes.
class ShimmedFolder {
public:
    ShimmedFolder(const QString& folder, const QString& flag, int delayUs = 0)
        : m_flag(flag) {
        qputenv("PBK_TEST_SLOW_UNDER", QFile::encodeName(folder));
        qputenv("PBK_TEST_SLOW_US", QByteArray::number(delayUs));
        qputenv("PBK_TEST_FROZEN_WHILE", QFile::encodeName(flag));
    }
    ~ShimmedFolder() {
        // Every worker that waited has come back before the folder is an ordinary one again.
        if (!thawAndSettle())
            qWarning("a file worker still waits on the test file system");
        qunsetenv("PBK_TEST_SLOW_UNDER");
        qunsetenv("PBK_TEST_SLOW_US");
        qunsetenv("PBK_TEST_FROZEN_WHILE");
    }
    ShimmedFolder(const ShimmedFolder&) = delete;
    ShimmedFolder& operator=(const ShimmedFolder&) = delete;

    void freeze() { writeFile(m_flag, "frozen"); }
    void thaw() { QFile::remove(m_flag); }
    // Thaws the folder; true once every call that waited has come back and no file worker is busy, so
    // that whatever the work that waited still had to report has been reported.
    [[nodiscard]] bool thawAndSettle() {
        thaw();
        return QTest::qWaitFor([] { return callsWaiting() == 0 && fileWorkers().activeThreadCount() == 0; });
    }

private:
    QString m_flag;
};

} // namespace pbk::test
