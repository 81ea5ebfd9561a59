#include "support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace pbk;

namespace {

const QString kWriter = QStringLiteral(PBK_LIMITED_WRITER);

} // namespace

// The program's process under a file-size limit, as "ulimit -f" sets one: a real child process that
// appends feedback and updates an article, each write crossing the limit. A program it starts keeps the
// usual behaviour: the limit stops it.
class TestProcessSetup : public QObject {
    Q_OBJECT
private slots:
    void writesPastTheFileSizeLimitFailAndLeaveTheFilesWhole();
};

void TestProcessSetup::writesPastTheFileSizeLimitFailAndLeaveTheFilesWhole() {
    QTemporaryDir share;
    const QByteArray earlier = "Feedback recorded at: 05-Mar-96 14:07:31\r\nSubmitted by: Bob\r\nHello\r\n" +
                               QByteArray(37, '-') + "\r\n";
    const QByteArray article = "Canteen opening hours\r\n" + QByteArray(3000, 'b') + "\r\n";
    const QString feedback = test::writeFile(share.filePath(u"feedback.txt"_s), earlier);
    const QString news = test::writeFile(share.filePath(u"NEWS1.TXT"_s), article);
    // Room for part of a record; the rewritten article does not fit at all.
    const rlim_t limit = rlim_t(earlier.size() + 100);

    QProcess writer;
    writer.setChildProcessModifier([limit] {
        const rlimit fileSize{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
    });
    writer.start(kWriter, {feedback, news, share.filePath(u"other.bin"_s)});
    QVERIFY(writer.waitForFinished(60000));
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), 0);
    QCOMPARE(writer.readAllStandardOutput(),
             QByteArray("not recorded\nnot updated\nthe other program was stopped\n"));

    QCOMPARE(test::readBytes(feedback), earlier);
    QCOMPARE(test::readBytes(news), article);
    QCOMPARE(QDir(share.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{u"NEWS1.TXT"_s, u"feedback.txt"_s, u"other.bin"_s}));
}

QTEST_GUILESS_MAIN(TestProcessSetup)
#include "tst_processsetup.moc"
