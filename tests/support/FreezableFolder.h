#pragma once

// A folder that stops answering on demand, as a share does whose server is frozen, for suites that run
// under the preloaded test shim (tests/fault_shim.cpp): every file call on a path in the folder blocks
// while the folder is frozen, and goes on once it is thawed. And a probe that shows that the windows'
// thread kept answering meanwhile.

#include "platform/FileWork.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>

namespace pbk::test {

class FreezableFolder {
public:
    FreezableFolder() {
        qputenv("PBK_TEST_SLOW_UNDER", QFile::encodeName(m_folder.path()));
        qputenv("PBK_TEST_FROZEN_WHILE", QFile::encodeName(flag()));
    }
    // Thaws the folder first, so that no call stays blocked in it once the test is over, and waits until
    // every worker that waited has come back.
    ~FreezableFolder() {
        thaw();
        if (!QTest::qWaitFor([] { return waiting() == 0 && fileWorkers().activeThreadCount() == 0; }))
            qWarning("a file worker still waits on the test file system");
        qunsetenv("PBK_TEST_SLOW_UNDER");
        qunsetenv("PBK_TEST_FROZEN_WHILE");
    }
    FreezableFolder(const FreezableFolder&) = delete;
    FreezableFolder& operator=(const FreezableFolder&) = delete;

    // False when the suite does not run under the shim (its CTest entry preloads it).
    static bool shimLoaded() { return ::dlsym(RTLD_DEFAULT, "pbk_fault_shim_loaded") != nullptr; }
    // How many file calls wait on the freeze now.
    static int waiting() {
        using Waiting = int (*)();
        const auto count = reinterpret_cast<Waiting>(::dlsym(RTLD_DEFAULT, "pbk_fault_shim_waiting"));
        return count ? count() : 0;
    }

    QString path() const { return m_folder.path(); }
    QString path(const QString& name) const { return m_folder.filePath(name); }

    // Write the folder's files before freezing it: the test's own calls into it would block as well.
    void freeze() {
        QFile file(flag());
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot freeze %s", qPrintable(path()));
    }
    void thaw() { QFile::remove(flag()); }

private:
    // The flag lies outside the folder, so that making and removing it never blocks.
    QString flag() const { return m_flagFolder.filePath(QStringLiteral("frozen")); }

    QTemporaryDir m_folder;
    QTemporaryDir m_flagFolder;
};

// Ticks every 10 ms on the thread that makes it, the windows' thread: ticks that keep coming while a
// share does not answer show that the windows kept answering.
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
