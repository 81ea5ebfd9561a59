#include "platform/AppendFile.h"
#include "platform/SharedLock.h"
#include "support/FeedbackWriters.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace pbk;

// Several real processes take one feedback file's lock (feedback writers, lock contenders that mark
// their time inside, an administrator updating the file) while the test kills holders at random, plants
// files, links and future-dated locks in the lock's place, delays one writer's renames and runs another's
// clock two minutes ahead. Then it counts: every record reported recorded is in the file whole, no two
// contenders were ever inside at once, no wait passed its bound.
class TestLockTorture : public QObject {
    Q_OBJECT
private slots:
    void nothingLostNoOneInsideTwice();
};

namespace {

const QString kWriter = QStringLiteral(PBK_FEEDBACK_WRITER);
const QString kContender = QStringLiteral(PBK_LOCK_CONTENDER);
const QString kUpdater = QStringLiteral(PBK_ARTICLE_UPDATER);
const QString kShim = QStringLiteral(PBK_CLOCK_SHIM);

// How a workstation of the test misbehaves.
enum class Fault { None, ClockAhead, SlowRenames };

struct Worker {
    Worker(bool isContender, int writerId, Fault how)
        : contender(isContender)
        , id(writerId)
        , fault(how) {}
    bool contender = false;
    int id = 0; // a writer's signature, new for each process so that its records are its own
    Fault fault = Fault::None;
    std::unique_ptr<QProcess> process;
    QByteArray output; // all it said, kept when it is killed
};

void start(Worker& worker, const QString& file) {
    worker.process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (worker.fault != Fault::None) {
        environment.insert(u"LD_PRELOAD"_s, kShim);
        if (worker.fault == Fault::ClockAhead)
            environment.insert(u"PBK_SHIM_CLOCK_AHEAD"_s, u"120"_s);
        else
            environment.insert(u"PBK_SHIM_RENAME_DELAY_MS"_s, u"300"_s);
    }
    worker.process->setProcessEnvironment(environment);
    worker.process->setProcessChannelMode(QProcess::SeparateChannels);
    if (worker.contender)
        worker.process->start(kContender, {file, u"100000"_s});
    else
        worker.process->start(kWriter, {u"--report"_s, file, QString::number(worker.id), u"100000"_s});
    worker.process->waitForStarted();
}

void stop(Worker& worker) {
    if (!worker.process)
        return;
    worker.process->kill();
    worker.process->waitForFinished(-1);
    worker.output += worker.process->readAllStandardOutput();
    worker.process.reset();
}

// Tries make() for a moment until the lock's place is free and it succeeds.
template <typename Make> bool whenFree(Make make) {
    for (int tries = 0; tries < 200; ++tries) {
        if (make() == 0)
            return true;
        QTest::qWait(1);
    }
    return false;
}

} // namespace

void TestLockTorture::nothingLostNoOneInsideTwice() {
    QTemporaryDir share;
    const QString file = test::writeFile(share.filePath(u"feedback.txt"_s), "Start\r\n");
    const QString lock = file + u".lock"_s;
    const QByteArray lockPath = QFile::encodeName(lock);

    std::vector<Worker> workers;
    int nextId = 0;
    for (const Fault fault : {Fault::None, Fault::ClockAhead, Fault::SlowRenames, Fault::None})
        workers.emplace_back(false, nextId++, fault);
    for (const Fault fault : {Fault::None, Fault::ClockAhead, Fault::SlowRenames})
        workers.emplace_back(true, 0, fault);
    for (Worker& worker : workers)
        start(worker, file);
    QProcess updater;
    updater.start(kUpdater, {file});
    QVERIFY(updater.waitForStarted());

    // Writers that were killed: what they said before is kept in finished.
    std::vector<Worker> finished;
    QRandomGenerator random(20261222);
    int kills = 0;
    int plants = 0;
    for (int round = 0; round < 60; ++round) {
        QTest::qWait(100 + int(random.bounded(100)));
        switch (random.bounded(5)) {
        case 0:
        case 1: {
            // A holder killed at a random moment: mid-record, inside, or waiting.
            Worker& victim = workers[random.bounded(quint32(workers.size()))];
            stop(victim);
            Worker next(victim.contender, victim.contender ? 0 : nextId++, victim.fault);
            finished.push_back(std::move(victim));
            victim = std::move(next);
            start(victim, file);
            ++kills;
            break;
        }
        case 2: {
            // A file or a link in the lock's place for a moment: everyone waits, nobody writes.
            const bool link = random.bounded(2) == 0;
            if (whenFree([&] {
                    return link ? ::symlink("/nonexistent", lockPath.constData())
                                : ::mknod(lockPath.constData(), S_IFREG | 0644, 0);
                })) {
                ++plants;
                QTest::qWait(int(random.bounded(400)));
                struct stat st {};
                if (::lstat(lockPath.constData(), &st) == 0 && !S_ISDIR(st.st_mode))
                    ::unlink(lockPath.constData());
            }
            break;
        }
        case 3: {
            // A lock left by a workstation that died, dated by a server clock far in the future.
            if (whenFree([&] { return ::mkdir(lockPath.constData(), 0777); })) {
                ++plants;
                test::writeFile(lock + u"/holder"_s, "pelbrook 4242 gone-workstation 5eed 0000000007\n",
                                QDateTime(QDate(2099, 1, 1), QTime(0, 0)));
                test::setFileTimes(lock, QDateTime(QDate(2099, 1, 1), QTime(0, 0)));
            }
            break;
        }
        default:
            break;
        }
    }
    for (Worker& worker : workers) {
        stop(worker);
        finished.push_back(std::move(worker));
    }
    updater.closeWriteChannel();
    QVERIFY(updater.waitForFinished(-1));
    QCOMPARE(updater.readAllStandardError(), QByteArray());
    QCOMPARE(updater.exitCode(), 0);

    // The locks the last ones left are taken over, and nothing of them stays beside the file.
    QVERIFY(appendText(NativePath(file), u"after\r\n"_s).appended());
    QStringList names = QDir(share.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(u"feedback.txt.inside"_s); // a contender killed inside leaves its marker
    QCOMPARE(names, QStringList{u"feedback.txt"_s});

    const QSet<QString> whole = test::wholeRecords(test::readBytes(file));
    test::WriterReports reports;
    int holds = 0;
    const auto bound = SharedLock::kDefaultWait.count() + 1500;
    for (const Worker& worker : finished) {
        if (!worker.contender) {
            reports.add(worker.id, worker.output, whole);
            continue;
        }
        for (const QByteArray& line : worker.output.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() < 2)
                continue;
            QVERIFY2(fields[0] != "overlap", "two held the lock at once");
            QVERIFY2(fields.last().toLongLong() <= bound, line.constData());
            holds += fields[0] == "held" ? 1 : 0;
        }
    }
    QVERIFY2(reports.missing.isEmpty(), qPrintable(u"records "_s + reports.missing.join(u", "_s) +
                                                   u" reported recorded, not in the file whole"_s));
    QCOMPARE(reports.other, 0);
    QVERIFY2(reports.longestMs <= bound, qPrintable(u"a record took %1 ms"_s.arg(reports.longestMs)));
    qInfo("%d records recorded, %d refused; %d holds; %d kills, %d things planted", reports.recorded,
          reports.refused, holds, kills, plants);
    QVERIFY(reports.recorded > 0);
    QVERIFY(holds > 0);
}

QTEST_GUILESS_MAIN(TestLockTorture)
#include "tst_locktorture.moc"
