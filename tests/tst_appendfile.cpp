#include "platform/AppendFile.h"
#include "platform/SharedLock.h"
#include "support/ChildProcess.h"
#include "support/FeedbackWriters.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace pbk;

class TestAppendFile : public QObject {
    Q_OBJECT
private slots:
    void appendsAtTheEndCreatingAMissingFile();
    void writesInTheEncodingTheFileIsIn_data();
    void writesInTheEncodingTheFileIsIn();
    void honoursTheSharesPermissions_data();
    void honoursTheSharesPermissions();
    void failsWhereNoFileCanBe_data();
    void failsWhereNoFileCanBe();
    void cutsAPartWriteBack_data();
    void cutsAPartWriteBack();
    void waitsWhileAnotherWriterHoldsTheLock();
    void givesUpWhenTheLockIsHeldTooLong_data();
    void givesUpWhenTheLockIsHeldTooLong();
    void takesOverALeftLockFile_data();
    void takesOverALeftLockFile();
    void takesOverAnotherUsersLeftLockLeavingNothing();
    void passesALockItsMakerLeftWithoutANote_data();
    void passesALockItsMakerLeftWithoutANote();
    void passesAnotherUsersLeftLockInAStickyFolder();
    void movesAsideWhatStandsInTheLocksPlace_data();
    void movesAsideWhatStandsInTheLocksPlace();
    void appendsToTheFileAtThePathAfterWaiting();
    void startsARecordOnALineOfItsOwn();
    void locksAFileWithTheLongestName_data();
    void locksAFileWithTheLongestName();
    void neverWritesWhereItIsRedirected_data();
    void neverWritesWhereItIsRedirected();
    void concurrentWritersLeaveEveryRecordWhole();

private:
    QTemporaryDir m_dir;
};

namespace {

const QString kWriter = QStringLiteral(PBK_FEEDBACK_WRITER);

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Every entry of the folder, hidden ones too.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A folder of the share that every user may write into, sticky or not, holding a feedback file every user
// may write.
struct SharedFolder {
    QTemporaryDir dir;
    QString file;
    explicit SharedFolder(mode_t mode, const QByteArray& earlier = "earlier\r\n") {
        file = test::writeFile(dir.filePath(u"feedback.txt"_s), earlier);
        ::chmod(native(file).constData(), 0666);
        ::chmod(native(dir.path()).constData(), mode);
    }
    QString lock() const { return file + u".lock"_s; }
};

// An append by the colleague at another desk (a second user), waiting at most wait: 0 when it went in.
int appendAsColleague(const QString& file, const QString& text,
                      std::chrono::milliseconds wait = SharedLock::kDefaultWait) {
    return test::runInChild([&] { return appendText(NativePath(file), text, wait).appended() ? 0 : 1; },
                            {.asUser = test::kColleague});
}

} // namespace

void TestAppendFile::appendsAtTheEndCreatingAMissingFile() {
    const QString file = m_dir.filePath(u"new.txt"_s);
    QVERIFY(appendText(NativePath(file), u"first\r\n"_s).appended());
    QVERIFY(appendText(NativePath(file), u"second\r\n"_s).appended());
    QCOMPARE(test::readBytes(file), QByteArray("first\r\nsecond\r\n"));
    // The lock file is gone with the append.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"new.txt"_s});
}

void TestAppendFile::writesInTheEncodingTheFileIsIn_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("appended");
    QTest::newRow("new file is UTF-8")
        << false << QByteArray() << u"café €"_s << QByteArray("caf\xc3\xa9 \xe2\x82\xac");
    QTest::newRow("plain ASCII file takes UTF-8")
        << true << QByteArray("plain\r\n") << u"café"_s << QByteArray("caf\xc3\xa9");
    QTest::newRow("UTF-8 file stays UTF-8")
        << true << QByteArray("na\xc3\xafve\r\n") << u"café"_s << QByteArray("caf\xc3\xa9");
    // Someone appended a stray byte to UTF-8 records: the records say what the file is.
    // The stray byte ends no line: the text starts on a line of its own.
    QTest::newRow("UTF-8 records with a stray byte stay UTF-8")
        << true << QByteArray("Submitted by: Zo\xc3\xab\r\n\xff") << u"Łódź"_s
        << QByteArray("\r\n\xc5\x81\xc3\xb3"
                      "d\xc5\xba");
    QTest::newRow("legacy file stays Windows-1252")
        << true << QByteArray("na\xefve \x80\r\n") << u"café € “quoted”"_s
        << QByteArray("caf\xe9 \x80 \x93quoted\x94");
    QTest::newRow("letters the legacy code page lacks: nothing written")
        << true << QByteArray("na\xefve\r\n") << u"Zoë, łódź →"_s << QByteArray();
    QTest::newRow("ASCII text into a legacy file")
        << true << QByteArray("na\xefve\r\n") << u"plain"_s << QByteArray("plain");
}

void TestAppendFile::writesInTheEncodingTheFileIsIn() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, earlier);
    QFETCH(QString, text);
    QFETCH(QByteArray, appended);
    const QString file = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".txt"_s);
    if (exists)
        test::writeFile(file, earlier);
    const AppendOutcome outcome = appendText(NativePath(file), text);
    QCOMPARE(outcome.appended(), !appended.isEmpty());
    if (!outcome.appended()) {
        QCOMPARE(outcome.result, AppendOutcome::Unencodable);
        QCOMPARE(outcome.missing, u"łź→"_s);
    }
    QCOMPARE(test::readBytes(file), earlier + appended);
}

void TestAppendFile::honoursTheSharesPermissions_data() {
    QTest::addColumn<int>("directoryMode");
    QTest::addColumn<int>("fileMode"); // -1: no file yet
    QTest::addColumn<bool>("appended");
    QTest::newRow("read-only file") << 0777 << 0444 << false;
    QTest::newRow("read-only directory, no file yet") << 0555 << -1 << false;
    QTest::newRow("write-only file, a drop box") << 0777 << 0222 << true;
    QTest::newRow("writable file") << 0777 << 0666 << true;
    QTest::newRow("writable directory, no file yet") << 0777 << -1 << true;
}

void TestAppendFile::honoursTheSharesPermissions() {
    QFETCH(int, directoryMode);
    QFETCH(int, fileMode);
    QFETCH(bool, appended);
    QTemporaryDir share;
    const QString file = share.filePath(u"feedback.txt"_s);
    const QByteArray earlier = "earlier\r\n";
    if (fileMode >= 0) {
        test::writeFile(file, earlier);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(fileMode)), 0);
    }
    QCOMPARE(::chmod(QFile::encodeName(share.path()).constData(), mode_t(directoryMode)), 0);

    // The user nobody, whom permission bits stop: 0 appended, 1 refused with the system's text.
    const int outcome = test::runInChild(
        [&] {
            const AppendOutcome outcome = appendText(NativePath(file), u"new\r\n"_s);
            if (outcome.appended())
                return 0;
            return outcome.error == systemError(EACCES) ? 1 : 2;
        },
        {.asNobody = true});
    ::chmod(QFile::encodeName(share.path()).constData(), 0700);
    QCOMPARE(outcome, appended ? 0 : 1);
    const QByteArray before = fileMode >= 0 ? earlier : QByteArray();
    QCOMPARE(test::readBytes(file), appended ? before + "new\r\n" : before);
    QCOMPARE(QFile::exists(file), fileMode >= 0 || appended);
    QVERIFY(!QFile::exists(file + u".lock"_s));
}

void TestAppendFile::failsWhereNoFileCanBe_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("the path names a directory") << u"comments"_s << EISDIR;
    QTest::newRow("the directory is missing") << u"missing/feedback.txt"_s << ENOENT;
}

void TestAppendFile::failsWhereNoFileCanBe() {
    QFETCH(QString, name);
    QFETCH(int, error);
    QVERIFY(QDir(m_dir.path()).mkpath(u"comments"_s));
    const AppendOutcome outcome = appendText(NativePath(m_dir.filePath(name)), u"new\r\n"_s);
    QCOMPARE(outcome.result, AppendOutcome::CannotOpen);
    QCOMPARE(outcome.error, systemError(error));
    QVERIFY(!QFile::exists(m_dir.filePath(u"missing"_s)));
}

void TestAppendFile::cutsAPartWriteBack_data() {
    QTest::addColumn<int>("room"); // bytes the file may still grow by
    QTest::newRow("the text crosses the size limit") << 10;
    QTest::newRow("the file is already at its limit") << 0;
}

void TestAppendFile::cutsAPartWriteBack() {
    QFETCH(int, room);
    const QByteArray earlier = "Feedback recorded at: 05-Mar-96 14:07:31\r\nSubmitted by: Bob\r\nHello\r\n" +
                               QByteArray(37, '-') + "\r\n";
    const QString file = test::writeFile(m_dir.filePath(u"full.txt"_s), earlier);
    // A write beyond the limit fails with EFBIG, as a full disk fails with ENOSPC: 0 refused with the
    // system's text, 1 reported as appended.
    const int outcome = test::runInChild(
        [&] {
            const AppendOutcome outcome = appendText(NativePath(file), QString(500, u'y'));
            if (outcome.appended())
                return 1;
            return outcome.result == AppendOutcome::WriteFailed && outcome.error == systemError(EFBIG) ? 0
                                                                                                       : 2;
        },
        {.fileSizeLimit = earlier.size() + room});
    QCOMPARE(outcome, 0);
    QCOMPARE(test::readBytes(file), earlier);
}

void TestAppendFile::waitsWhileAnotherWriterHoldsTheLock() {
    const QByteArray earlier = "earlier\r\n";
    const QString file = test::writeFile(m_dir.filePath(u"locked.txt"_s), earlier);
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    QCOMPARE(::fcntl(fd, F_SETLK, &lock), 0);

    QProcess writer;
    writer.start(kWriter, {file, u"0"_s, u"1"_s});
    QVERIFY(writer.waitForStarted());
    // The writer holds the lock file and waits for the record lock.
    QTRY_VERIFY(QFileInfo::exists(file + u".lock"_s));
    QCOMPARE(test::readBytes(file), earlier);

    lock.l_type = F_UNLCK;
    QCOMPARE(::fcntl(fd, F_SETLK, &lock), 0);
    QVERIFY(writer.waitForFinished(-1));
    QCOMPARE(writer.exitCode(), 0);
    QCOMPARE(test::checkRecords(test::readBytes(file).mid(earlier.size()), 1, 1), QString());
    QVERIFY(!QFileInfo::exists(file + u".lock"_s));
}

void TestAppendFile::givesUpWhenTheLockIsHeldTooLong_data() {
    QTest::addColumn<QString>("holder");
    QTest::newRow("another process holds the record lock") << u"record"_s;
    QTest::newRow("a running process holds the lock file") << u"running"_s;
    QTest::newRow("another machine took the lock file just now") << u"elsewhere"_s;
    // Nothing stands in for a lock: whatever is in its place is waited on, and the comment is kept.
    QTest::newRow("a file in the lock's place") << u"file"_s;
    QTest::newRow("a link in the lock's place") << u"link"_s;
    QTest::newRow("a folder holding other things in the lock's place") << u"folder"_s;
}

// A writer that never lets go costs the user a bounded wait and a failure, never a frozen program.
void TestAppendFile::givesUpWhenTheLockIsHeldTooLong() {
    QFETCH(QString, holder);
    const QByteArray earlier = "earlier\r\n";
    const QString file = test::writeFile(m_dir.filePath(u"held-%1.txt"_s.arg(holder)), earlier);
    QProcess holding;
    if (holder == u"record"_s) {
        holding.start(kWriter, {u"--hold"_s, file});
        QVERIFY(holding.waitForReadyRead());
    } else if (holder == u"running"_s) {
        // The first process of this machine runs as long as the machine does; the lock is old enough to
        // be looked into.
        test::writeFile(file + u".lock/holder"_s,
                        "pelbrook 1 " + QSysInfo::machineHostName().toUtf8() + " token\n",
                        QDateTime::currentDateTime().addSecs(-10));
    } else if (holder == u"file"_s) {
        test::writeFile(file + u".lock"_s, QByteArray());
    } else if (holder == u"link"_s) {
        QVERIFY(QFile::link(m_dir.path(), file + u".lock"_s));
    } else if (holder == u"folder"_s) {
        test::writeFile(file + u".lock/report draft.txt"_s, "draft\r\n");
    } else {
        test::writeFile(file + u".lock/holder"_s, "pelbrook 1 another-workstation token 0000000001\n");
    }
    const QStringList beside =
        QDir(m_dir.path()).entryList({QFileInfo(file).fileName() + u"*"_s}, QDir::AllEntries | QDir::Hidden);
    const AppendOutcome outcome = appendText(NativePath(file), u"new\r\n"_s, std::chrono::milliseconds(300));
    QCOMPARE(outcome.result, AppendOutcome::Busy);
    QCOMPARE(test::readBytes(file), earlier);
    // What stood there is left as it was.
    QCOMPARE(
        QDir(m_dir.path()).entryList({QFileInfo(file).fileName() + u"*"_s}, QDir::AllEntries | QDir::Hidden),
        beside);
    holding.closeWriteChannel();
    holding.waitForFinished();
}

void TestAppendFile::takesOverALeftLockFile_data() {
    QTest::addColumn<QByteArray>("lock"); // the note; "-" for none at all
    QTest::addColumn<int>("ageSeconds");  // the lock's time against this machine's clock
    const QByteArray here = QSysInfo::machineHostName().toUtf8();
    QTest::newRow("its process is gone from this machine")
        << "pelbrook 999999999 " + here + " 3f9a0c 0000000004\n"
        << 0;
    QTest::newRow("another workstation's holder stopped beating")
        << QByteArray("pelbrook 4711 far-away 77e01b 0000000002\n") << 0;
    QTest::newRow("dated in the future by a server's clock")
        << QByteArray("pelbrook 4711 far-away 77e01b 0000000002\n") << 60 * 60 * 24 * 365 * 20;
    QTest::newRow("its maker died before its note") << QByteArray("-") << 0;
    QTest::newRow("an empty note, future-dated") << QByteArray() << 60 * 60 * 24 * 365 * 20;
    QTest::newRow("a note of an older kind, old") << QByteArray("pelbrook 1 far-away token\n") << -120;
}

// A lock whose holder is gone is passed within the default wait, whatever the clocks of the file server
// and of the workstation that left it say.
void TestAppendFile::takesOverALeftLockFile() {
    QFETCH(QByteArray, lock);
    QFETCH(int, ageSeconds);
    const QString file = m_dir.filePath(u"left-%1.txt"_s.arg(QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(QDir().mkpath(file + u".lock"_s));
    const QDateTime time = QDateTime::currentDateTime().addSecs(ageSeconds);
    if (lock != "-")
        test::writeFile(file + u".lock/holder"_s, lock, time);
    test::setFileTimes(file + u".lock"_s, time);
    QVERIFY(appendText(NativePath(file), u"new\r\n"_s).appended());
    QCOMPARE(test::readBytes(file), QByteArray("new\r\n"));
    QVERIFY(!QFileInfo::exists(file + u".lock"_s));
    // Nothing of the broken lock is left beside the file either.
    QCOMPARE(
        QDir(m_dir.path()).entryList({QFileInfo(file).fileName() + u"*"_s}, QDir::AllEntries | QDir::Hidden),
        QStringList{QFileInfo(file).fileName()});
}

// A lock left by one user's writer that died is taken over by another user's, and nothing of it stays.
void TestAppendFile::takesOverAnotherUsersLeftLockLeavingNothing() {
    QTemporaryDir share;
    QCOMPARE(::chmod(QFile::encodeName(share.path()).constData(), 0777), 0);
    const QString file = test::writeFile(share.filePath(u"feedback.txt"_s), "earlier\r\n");
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0666), 0);
    // A writer of this user dies while it holds the lock.
    QCOMPARE(test::runInChild([&]() -> int {
                 const SharedLock held(NativePath{file});
                 ::_exit(held.isHeld() ? 0 : 1);
             }),
             0);
    QVERIFY(QFileInfo::exists(file + u".lock/holder"_s));
    const int outcome = test::runInChild(
        [&] { return appendText(NativePath(file), u"new\r\n"_s).appended() ? 0 : 1; }, {.asNobody = true});
    QCOMPARE(outcome, 0);
    QCOMPARE(test::readBytes(file), QByteArray("earlier\r\nnew\r\n"));
    QCOMPARE(QDir(share.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"feedback.txt"_s});
}

void TestAppendFile::passesALockItsMakerLeftWithoutANote_data() {
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("killed"); // killed between its mkdir and its chmod; else made by hand
    QTest::newRow("killed before it opened its lock to all, in a shared folder") << 0777 << true;
    QTest::newRow("killed before it opened its lock to all, in a sticky folder") << 01777 << true;
    QTest::newRow("an empty lock with the umask's mode, in a shared folder") << 0777 << false;
}

// One user's writer made the lock and was killed before it wrote its note: another user's writer takes
// it over within the wait, even where the lock kept the mode the maker's umask gave it.
void TestAppendFile::passesALockItsMakerLeftWithoutANote() {
    QFETCH(int, folderMode);
    QFETCH(bool, killed);
    if (::geteuid() != 0)
        QSKIP("needs root, to run two writers as two other users");
    if (killed && QStandardPaths::findExecutable(u"strace"_s).isEmpty())
        QSKIP("strace is not installed (scripts/deps.sh strace)");
    const SharedFolder share{mode_t(folderMode)};
    if (killed) {
        QProcess maker;
        test::runAsNobody(maker);
        test::startKilledAt(maker, kWriter, {share.file, u"0"_s, u"1"_s}, u"chmod"_s, 1);
        QVERIFY(maker.waitForFinished(-1));
        QVERIFY(maker.exitStatus() == QProcess::CrashExit || maker.exitCode() != 0);
    } else {
        QCOMPARE(::mkdir(native(share.lock()).constData(), 0755), 0);
        const passwd* nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        QCOMPARE(::chown(native(share.lock()).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    QVERIFY(QFileInfo(share.lock()).isDir());
    QCOMPARE(entriesOf(share.lock()), QStringList());

    QCOMPARE(appendAsColleague(share.file, u"new\r\n"_s), 0);
    QCOMPARE(test::readBytes(share.file), QByteArray("earlier\r\nnew\r\n"));
    // In a sticky folder the lock stays, for only its maker may remove it, and says it is free.
    if (folderMode & S_ISVTX) {
        QCOMPARE(entriesOf(share.lock()), QStringList{u"holder"_s});
        QCOMPARE(test::readBytes(share.lock() + u"/holder"_s), QByteArray("pelbrook free\n"));
    } else {
        QCOMPARE(entriesOf(share.dir.path()), QStringList{u"feedback.txt"_s});
    }
}

// In a sticky folder (mode 1777) a user may remove only what is the user's own. One user's writer died
// while it held the lock; another user's writer takes it over once its note stood still for the stale
// period, and since it may not remove that user's lock, leaves it saying it is free: every later writer,
// of any user, goes in at once (well within a wait shorter than the stale period), and the lock's maker
// removes it with its next comment.
void TestAppendFile::passesAnotherUsersLeftLockInAStickyFolder() {
    if (::geteuid() != 0)
        QSKIP("needs root, to run writers as two other users");
    const SharedFolder share{01777};
    QCOMPARE(test::runInChild(
                 [&]() -> int {
                     const SharedLock held(NativePath{share.file});
                     ::_exit(held.isHeld() ? 0 : 1);
                 },
                 {.asNobody = true}),
             0);
    QVERIFY(QFileInfo::exists(share.lock() + u"/holder"_s));

    QCOMPARE(appendAsColleague(share.file, u"first\r\n"_s), 0);
    QCOMPARE(entriesOf(share.lock()), QStringList{u"holder"_s});
    constexpr auto shortWait = std::chrono::milliseconds(1000);
    static_assert(shortWait < SharedLock::kStaleAfter);
    for (const QString& text : {u"second\r\n"_s, u"third\r\n"_s, u"fourth\r\n"_s})
        QCOMPARE(appendAsColleague(share.file, text, shortWait), 0);
    QCOMPARE(
        test::runInChild(
            [&] { return appendText(NativePath(share.file), u"fifth\r\n"_s, shortWait).appended() ? 0 : 1; },
            {.asNobody = true}),
        0);
    QCOMPARE(test::readBytes(share.file),
             QByteArray("earlier\r\nfirst\r\nsecond\r\nthird\r\nfourth\r\nfifth\r\n"));
    QCOMPARE(entriesOf(share.dir.path()), QStringList{u"feedback.txt"_s});
}

void TestAppendFile::movesAsideWhatStandsInTheLocksPlace_data() {
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("moved");
    QTest::newRow("a colleague's empty file") << u"file"_s << true;
    QTest::newRow("a named pipe, never opened") << u"pipe"_s << true;
    QTest::newRow("a link to a file, never followed") << u"link to file"_s << true;
    QTest::newRow("a link to nothing") << u"dangling link"_s << true;
    QTest::newRow("a link to a folder, never entered") << u"link to folder"_s << true;
    // Only its owner may move it: it is waited on, and the comment is kept.
    QTest::newRow("another user's file in a sticky folder") << u"sticky"_s << false;
}

// Something other than a lock left in the lock's place is judged as a lock left behind: once it stood
// unchanged for the stale period, it is moved aside beside the feedback file, as it is, and the comment
// goes in. It is renamed, so that a pipe is never opened and a link never followed.
void TestAppendFile::movesAsideWhatStandsInTheLocksPlace() {
    QFETCH(QString, planted);
    QFETCH(bool, moved);
    if (planted == u"sticky"_s && ::geteuid() != 0)
        QSKIP("needs root, to plant a file as one user and write as another");
    const SharedFolder share{mode_t(planted == u"sticky"_s ? 01777 : 0777)};
    const QByteArray lock = native(share.lock());
    const QString target = share.dir.filePath(u"notes of the old print server.txt"_s);
    const QString targetFolder = share.dir.filePath(u"old print server"_s);
    test::writeFile(target, "kept as it is\r\n");
    test::writeFile(targetFolder + u"/inside.txt"_s, "kept as it is\r\n");
    if (planted == u"file"_s || planted == u"sticky"_s) {
        test::writeFile(share.lock(), QByteArray());
    } else if (planted == u"pipe"_s) {
        QCOMPARE(::mkfifo(lock.constData(), 0666), 0);
    } else {
        const QString to = planted == u"link to file"_s     ? target
                           : planted == u"link to folder"_s ? targetFolder
                                                            : share.dir.filePath(u"gone.txt"_s);
        QVERIFY(QFile::link(to, share.lock()));
    }
    struct stat before {};
    QCOMPARE(::lstat(lock.constData(), &before), 0);
    if (planted == u"sticky"_s)
        QCOMPARE(::lchown(lock.constData(), 0, 0), 0);
    const QStringList entries = entriesOf(share.dir.path());

    const int appended = planted == u"sticky"_s
                             ? appendAsColleague(share.file, u"new\r\n"_s)
                             : (appendText(NativePath(share.file), u"new\r\n"_s).appended() ? 0 : 1);
    QCOMPARE(appended, moved ? 0 : 1);
    QCOMPARE(test::readBytes(share.file),
             moved ? QByteArray("earlier\r\nnew\r\n") : QByteArray("earlier\r\n"));
    QCOMPARE(test::readBytes(target), QByteArray("kept as it is\r\n"));
    QCOMPARE(entriesOf(targetFolder), QStringList{u"inside.txt"_s});
    if (!moved) {
        QCOMPARE(entriesOf(share.dir.path()), entries);
        return;
    }
    const QStringList aside =
        QDir(share.dir.path())
            .entryList({u"feedback.txt.lock.left-??????"_s}, QDir::AllEntries | QDir::Hidden | QDir::System);
    QCOMPARE(aside.size(), 1);
    QStringList expected = entries;
    expected.removeAll(u"feedback.txt.lock"_s);
    expected.append(aside.first());
    expected.sort();
    QCOMPARE(entriesOf(share.dir.path()), expected);
    // The very file that stood there.
    struct stat after {};
    QCOMPARE(::lstat(native(share.dir.filePath(aside.first())).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
}

// A writer that waited for the record lock writes into the file the path names once it holds it, not into
// the one it opened before: meanwhile an update renamed a new text over it. Here users may make nothing in
// the folder, so the record lock is all there is.
void TestAppendFile::appendsToTheFileAtThePathAfterWaiting() {
    QTemporaryDir share;
    const QString file = test::writeFile(share.filePath(u"feedback.txt"_s), "Start\r\n");
    const QString next = test::writeFile(share.filePath(u".feedback.txt.new"_s), "Start, updated\r\n");
    for (const QString& path : {file, next})
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    QCOMPARE(::chmod(QFile::encodeName(share.path()).constData(), 0555), 0);
    const auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(share.path()).constData(), 0700); });

    QProcess holding;
    holding.start(kWriter, {u"--hold"_s, file});
    QVERIFY(holding.waitForReadyRead());
    QProcess writer;
    test::runAsNobody(writer);
    writer.start(kWriter, {file, u"0"_s, u"1"_s});
    QVERIFY(writer.waitForStarted());
    // The writer has the file open and waits for its record lock.
    QTRY_VERIFY(test::holdsOpen(writer.processId(), file));
    QCOMPARE(::rename(QFile::encodeName(next).constData(), QFile::encodeName(file).constData()), 0);
    holding.closeWriteChannel();
    QVERIFY(holding.waitForFinished());
    QVERIFY(writer.waitForFinished(-1));
    QCOMPARE(writer.readAllStandardError(), QByteArray());
    QCOMPARE(writer.exitCode(), 0);
    const QByteArray bytes = test::readBytes(file);
    QVERIFY(bytes.startsWith("Start, updated\r\n"));
    QCOMPARE(test::checkRecords(bytes.mid(qsizetype(strlen("Start, updated\r\n"))), 1, 1), QString());
}

// A writer killed mid-record leaves its bytes without a line end; the next record starts on a line of
// its own all the same, and is whole.
void TestAppendFile::startsARecordOnALineOfItsOwn() {
    const QByteArray torn =
        "Feedback recorded at: 05-Mar-96 14:07:31\r\nSubmitted by: Bob\r\nRecord 1 of wri";
    const QString file = test::writeFile(m_dir.filePath(u"torn.txt"_s), torn);
    QVERIFY(appendText(NativePath(file), u"new\r\n"_s).appended());
    QCOMPARE(test::readBytes(file), torn + "\r\nnew\r\n");
    // A file cut after its CR keeps it, and gets its own line end too.
    const QString cr = test::writeFile(m_dir.filePath(u"cr.txt"_s), "earlier\r");
    QVERIFY(appendText(NativePath(cr), u"new\r\n"_s).appended());
    QCOMPARE(test::readBytes(cr), QByteArray("earlier\r\r\nnew\r\n"));
}

void TestAppendFile::locksAFileWithTheLongestName_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("251 bytes") << QString(247, u'f') + u".txt"_s;
    QTest::newRow("255 bytes, blanks and letters of two bytes")
        << u" comments "_s + QString(119, u'\u00e9') + u"ab.txt"_s + QString(1, u' ');
}

// A lock beside a file of the longest name still fits the name limit, and is the same for every writer.
void TestAppendFile::locksAFileWithTheLongestName() {
    QFETCH(QString, name);
    QVERIFY(QFile::encodeName(name).size() > 250 && QFile::encodeName(name).size() <= 255);
    QTemporaryDir share;
    const QString file = share.filePath(name);
    QCOMPARE(test::runWriters(kWriter, file, 4, 30), QString());
    QCOMPARE(test::checkRecords(test::readBytes(file), 4, 30), QString());
    QCOMPARE(QDir(share.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{name});
}

void TestAppendFile::neverWritesWhereItIsRedirected_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("appended");
    QTest::newRow("a dangling link creates nothing") << u"dangling"_s << false;
    QTest::newRow("another user's link in a shared folder") << u"foreign link"_s << false;
    QTest::newRow("the writer's own link is followed") << u"own link"_s << true;
    QTest::newRow("a named pipe never blocks") << u"fifo"_s << false;
}

void TestAppendFile::neverWritesWhereItIsRedirected() {
    QFETCH(QString, kind);
    QFETCH(bool, appended);
    QTemporaryDir share;
    const QString file = share.filePath(u"feedback.txt"_s);
    const QString target = share.filePath(u"target.txt"_s);
    if (kind == u"fifo"_s) {
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0666), 0);
    } else {
        if (kind != u"dangling"_s)
            test::writeFile(target, "target\r\n");
        QVERIFY(QFile::link(target, file));
        if (kind == u"foreign link"_s) {
            const passwd* nobody = ::getpwnam("nobody");
            QVERIFY(nobody);
            QCOMPARE(::lchown(QFile::encodeName(file).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        }
    }
    const AppendOutcome outcome = appendText(NativePath(file), u"new\r\n"_s);
    QCOMPARE(outcome.appended(), appended);
    if (kind == u"dangling"_s)
        QVERIFY(!QFileInfo::exists(target));
    else if (kind != u"fifo"_s)
        QCOMPARE(test::readBytes(target),
                 appended ? QByteArray("target\r\nnew\r\n") : QByteArray("target\r\n"));
    QVERIFY(!QFileInfo::exists(file + u".lock"_s));
}

void TestAppendFile::concurrentWritersLeaveEveryRecordWhole() {
    constexpr int writers = 8;
    constexpr int recordsEach = 300;
    const QString file = m_dir.filePath(u"shared.txt"_s);
    QCOMPARE(test::runWriters(kWriter, file, writers, recordsEach), QString());
    QCOMPARE(test::checkRecords(test::readBytes(file), writers, recordsEach), QString());
}

QTEST_GUILESS_MAIN(TestAppendFile)
#include "tst_appendfile.moc"
