#include "platform/AppendFile.h"
#include "support/ChildProcess.h"
#include "support/FeedbackRecords.h"
#include "support/TestFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    void concurrentWritersLeaveEveryRecordWhole();

private:
    QTemporaryDir m_dir;
};

namespace {

const QString kWriter = QStringLiteral(PBK_FEEDBACK_WRITER);

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// True when /proc/locks shows the process waiting for a lock that another holds.
bool waitsForLock(qint64 pid) {
    QFile locks(u"/proc/locks"_s);
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QString pidText = QString::number(pid);
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QStringList fields = QString::fromLatin1(line).split(u' ', Qt::SkipEmptyParts);
        if (fields.size() > 5 && fields[1] == u"->"_s && fields[5] == pidText)
            return true;
    }
    return false;
}

} // namespace

void TestAppendFile::appendsAtTheEndCreatingAMissingFile() {
    const QString file = m_dir.filePath(u"new.txt"_s);
    QString error;
    QVERIFY(appendText(file, u"first\r\n"_s, &error));
    QVERIFY(appendText(file, u"second\r\n"_s, &error));
    QCOMPARE(test::readBytes(file), QByteArray("first\r\nsecond\r\n"));
    QVERIFY(error.isEmpty());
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
    QTest::newRow("legacy file stays Windows-1252")
        << true << QByteArray("na\xefve \x80\r\n") << u"café € “quoted”"_s
        << QByteArray("caf\xe9 \x80 \x93quoted\x94");
    QTest::newRow("letters the legacy code page lacks become ?")
        << true << QByteArray("na\xefve\r\n") << u"Привет"_s << QByteArray("??????");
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
    QVERIFY(appendText(file, text));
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
            QString error;
            if (appendText(file, u"new\r\n"_s, &error))
                return 0;
            return error == systemError(EACCES) ? 1 : 2;
        },
        {.asNobody = true});
    ::chmod(QFile::encodeName(share.path()).constData(), 0700);
    QCOMPARE(outcome, appended ? 0 : 1);
    const QByteArray before = fileMode >= 0 ? earlier : QByteArray();
    QCOMPARE(test::readBytes(file), appended ? before + "new\r\n" : before);
    QCOMPARE(QFile::exists(file), fileMode >= 0 || appended);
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
    QString text;
    QVERIFY(!appendText(m_dir.filePath(name), u"new\r\n"_s, &text));
    QCOMPARE(text, systemError(error));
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
            QString error;
            if (appendText(file, QString(500, u'y'), &error))
                return 1;
            return error == systemError(EFBIG) ? 0 : 2;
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
    QTRY_VERIFY(waitsForLock(writer.processId()));
    QCOMPARE(test::readBytes(file), earlier);

    lock.l_type = F_UNLCK;
    QCOMPARE(::fcntl(fd, F_SETLK, &lock), 0);
    QVERIFY(writer.waitForFinished(-1));
    QCOMPARE(writer.exitCode(), 0);
    QCOMPARE(test::checkFeedbackRecords(test::readBytes(file).mid(earlier.size()), 1, 1), QString());
}

void TestAppendFile::concurrentWritersLeaveEveryRecordWhole() {
    constexpr int writers = 8;
    constexpr int recordsEach = 300;
    const QString file = m_dir.filePath(u"shared.txt"_s);
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int id = 0; id < writers; ++id) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(kWriter, {file, QString::number(id), QString::number(recordsEach)});
    }
    for (const auto& process : processes) {
        QVERIFY(process->waitForFinished(-1));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }
    QCOMPARE(test::checkFeedbackRecords(test::readBytes(file), writers, recordsEach), QString());
}

QTEST_GUILESS_MAIN(TestAppendFile)
#include "tst_appendfile.moc"
