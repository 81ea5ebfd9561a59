#pragma once

// A share that stops answering, for the suites run under the preloaded fault shim (tests/fault_shim.cpp):
// every file call on a path under `folder` waits for as long as the flag file exists, as a call into a
// share whose server has stopped answering waits. And a probe that shows the windows' thread kept
// answering meanwhile.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTimer>

#include <dlfcn.h>

namespace pbk::test {

class FrozenShare {
public:
    // folder: the share, which the test's fixtures lie in; flag: a file outside it.
    FrozenShare(const QString& folder, const QString& flag)
        : m_flag(flag) {
        qputenv("PBK_TEST_SLOW_UNDER", QFile::encodeName(folder));
        qputenv("PBK_TEST_FROZEN_WHILE", QFile::encodeName(flag));
    }
    // Thawed first: a worker still waiting finishes, and its answer finds no window.
    ~FrozenShare() {
        thaw();
        qunsetenv("PBK_TEST_FROZEN_WHILE");
        qunsetenv("PBK_TEST_SLOW_UNDER");
    }
    FrozenShare(const FrozenShare&) = delete;
    FrozenShare& operator=(const FrozenShare&) = delete;

    // False when the suite does not run under the shim.
    static bool available() { return ::dlsym(RTLD_DEFAULT, "pbk_fault_shim_loaded") != nullptr; }

    void freeze() {
        QFile flag(m_flag);
        if (!flag.open(QIODevice::WriteOnly))
            qFatal("cannot make the flag file %s", qPrintable(m_flag));
    }
    void thaw() { QFile::remove(m_flag); }

    // How many calls wait on the freeze now.
    static int waiting() {
        using Waiting = int (*)();
        static const auto count = reinterpret_cast<Waiting>(::dlsym(RTLD_DEFAULT, "pbk_fault_shim_waiting"));
        return count ? count() : 0;
    }

private:
    QString m_flag;
};

// Ticks every 10 ms on the thread that makes it, the windows' thread: ticks that go on coming while a
// call into a frozen share is pending show that the windows' thread was not held up by it.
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

} // namespace pbk::test
