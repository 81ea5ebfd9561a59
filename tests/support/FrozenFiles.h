#pragma once

// A file or folder of the test's that stops answering while the test says, as a frozen share does, through
// the preloaded fault shim (tests/fault_shim.cpp), and a probe that shows the windows' thread went on
// answering meanwhile.

#include <QFile>
#include <QString>
#include <QTimer>

#include <dlfcn.h>

namespace pbk::test {

// Every call on `slow` (a file, or a folder and all in it) waits while the flag file exists; the flag
// lies outside it. The guard puts the environment back and thaws whatever it froze.
class FrozenFiles {
public:
    FrozenFiles(const QString& slow, const QString& flag)
        : m_flag(flag) {
        qputenv("PBK_TEST_SLOW_UNDER", QFile::encodeName(slow));
        qputenv("PBK_TEST_FROZEN_WHILE", QFile::encodeName(flag));
    }
    ~FrozenFiles() {
        thaw();
        qunsetenv("PBK_TEST_SLOW_UNDER");
        qunsetenv("PBK_TEST_FROZEN_WHILE");
    }
    FrozenFiles(const FrozenFiles&) = delete;
    FrozenFiles& operator=(const FrozenFiles&) = delete;

    // True when the shim is in this process.
    static bool available() { return ::dlsym(RTLD_DEFAULT, "pbk_fault_shim_loaded") != nullptr; }

    // From now on every call there waits.
    void freeze() {
        QFile flag(m_flag);
        if (!flag.open(QIODevice::WriteOnly))
            qFatal("cannot make the freeze's flag %s", qPrintable(m_flag));
    }
    // The first write there freezes, once all before it was answered.
    void freezeAtFirstWrite() { qputenv("PBK_TEST_FREEZE_AT_WRITE", "1"); }
    void thaw() {
        // A write after the thaw must not freeze again.
        qunsetenv("PBK_TEST_FREEZE_AT_WRITE");
        QFile::remove(m_flag);
    }

    // How many calls wait on the freeze now.
    static int waiting() {
        using Waiting = int (*)();
        static const auto count = reinterpret_cast<Waiting>(::dlsym(RTLD_DEFAULT, "pbk_fault_shim_waiting"));
        return count ? count() : 0;
    }

private:
    QString m_flag;
};

// Counts the ticks of a 10 ms timer on the windows' thread: ticks that go on coming while a call hangs
// show that the windows' thread did not wait for it.
class TimerProbe {
public:
    TimerProbe() {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { ++m_ticks; });
        m_timer.start(10);
    }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    int m_ticks = 0;
};

} // namespace pbk::test
