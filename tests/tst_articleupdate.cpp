#include "core/ArticleUpdate.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace pbk;

namespace {

const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 7, 42));
const QByteArray kArticle = "Network outage\r\nThe servers stop at 08:00.\r\n";
const QByteArray kStamp = "Updated by Ann Admin: 05-Mar-26 14:07\r\n";

// A folder that the user "nobody" may enter and write, as a shared drive's folder is for its users.
struct SharedFolder {
    QTemporaryDir dir;
    SharedFolder() { ::chmod(QFile::encodeName(dir.path()).constData(), 0777); }
    QString path(const QString& name) const { return dir.filePath(name); }
};

uid_t nobodyUid() {
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : uid_t(-1);
}

struct stat statOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

class TestArticleUpdate : public QObject {
    Q_OBJECT
private slots:
    void rewritesTheText_data();
    void rewritesTheText();
    void convertsTheTextBoxLineEnds_data();
    void convertsTheTextBoxLineEnds();
    void updatesTheFileAndReadsItBack();
    void createsAMissingFile();
    void keepsEncodingModeAndOwner();
    void writeFailurePartWayLeavesTheOldFileWhole();
    void neverReplacesAFileTheUserMayNotWrite_data();
    void neverReplacesAFileTheUserMayNotWrite();
};

void TestArticleUpdate::rewritesTheText_data() {
    QTest::addColumn<QString>("displayText");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("rewritten");
    const QString stamp = u"Updated by Ann Admin: 05-Mar-26 14:07\r\n"_s;
    QTest::newRow("unchanged text: old lines, one blank line, the stamp")
        << u"i:\\news\\NEWS1.TXT\r\nTitle\r\nBody\r\n"_s << u"Ann Admin"_s
        << u"Title\r\nBody\r\n\r\n"_s + stamp;
    QTest::newRow("no full name: Not set") << u"i:\\news\\NEWS1.TXT\r\nTitle\r\n"_s << u"Not set"_s
                                           << u"Title\r\n\r\nUpdated by Not set: 05-Mar-26 14:07\r\n"_s;
    QTest::newRow("path line deleted: the title goes")
        << u"Title\r\nBody\r\n"_s << u"Ann Admin"_s << u"Body\r\n\r\n"_s + stamp;
    QTest::newRow("no line feed at all: the whole text is the body")
        << u"File X.TXT cannot be opened No such file or directory"_s << u"Ann Admin"_s
        << u"File X.TXT cannot be opened No such file or directory\r\n"_s + stamp;
    QTest::newRow("everything deleted: one blank line and the stamp")
        << QString() << u"Ann Admin"_s << u"\r\n"_s + stamp;
    QTest::newRow("an earlier stamp stays")
        << u"p\r\nTitle\r\n\r\nUpdated by Bob: 01-Mar-26 09:00\r\n"_s << u"Ann Admin"_s
        << u"Title\r\n\r\nUpdated by Bob: 01-Mar-26 09:00\r\n\r\n"_s + stamp;
}

void TestArticleUpdate::rewritesTheText() {
    QFETCH(QString, displayText);
    QFETCH(QString, fullName);
    QFETCH(QString, rewritten);
    QCOMPARE(rewrittenArticle(displayText, fullName, kNow), rewritten);
}

void TestArticleUpdate::convertsTheTextBoxLineEnds_data() {
    QTest::addColumn<QString>("widgetText");
    QTest::addColumn<QString>("crLfText");
    QTest::newRow("line feeds") << u"a\nb\n"_s << u"a\r\nb\r\n"_s;
    QTest::newRow("paragraph and line separators") << u"a\u2029b\u2028c"_s << u"a\r\nb\r\nc"_s;
    QTest::newRow("CR LF stays one line end") << u"a\r\nb"_s << u"a\r\nb"_s;
    QTest::newRow("CR alone") << u"a\rb"_s << u"a\r\nb"_s;
    QTest::newRow("no-break space kept") << u"a\u00A0b"_s << u"a\u00A0b"_s;
}

void TestArticleUpdate::convertsTheTextBoxLineEnds() {
    QFETCH(QString, widgetText);
    QFETCH(QString, crLfText);
    QCOMPARE(withCrLf(widgetText), crLfText);
    QCOMPARE(withCrLf(withLineFeeds(crLfText)), crLfText);
}

void TestArticleUpdate::updatesTheFileAndReadsItBack() {
    QTemporaryDir dir;
    const QString path = test::writeFile(dir.filePath(u"NEWS1.TXT"_s), kArticle);
    const QString shown = articleDisplayText(path, readTextFile(path)->lines);
    QCOMPARE(shown, path + u"\r\n"_s + QString::fromLatin1(kArticle));

    const UpdateOutcome first =
        updateArticle(NativePath(path), shown, u"Ann Admin"_s, kNow, TextEncoding::Utf8);
    QVERIFY(first.written);
    QCOMPARE(test::readBytes(path), kArticle + "\r\n" + kStamp);
    QVERIFY(first.reread);
    QCOMPARE(first.reread->lines.size(), 4);
    QCOMPARE(first.reread->lines.at(2), QString());

    // Every further update adds one more blank line and one more stamp.
    const QString again = articleDisplayText(path, first.reread->lines);
    QVERIFY(updateArticle(NativePath(path), again, u"Ann Admin"_s, kNow, TextEncoding::Utf8).written);
    QCOMPARE(test::readBytes(path), kArticle + "\r\n" + kStamp + "\r\n" + kStamp);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"NEWS1.TXT"_s});
}

void TestArticleUpdate::createsAMissingFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"NEW.TXT"_s);
    const UpdateOutcome outcome =
        updateArticle(NativePath(path), u"path\r\nFirst\r\n"_s, u"Ann Admin"_s, kNow, TextEncoding::Utf8);
    QVERIFY(outcome.written);
    QCOMPARE(test::readBytes(path), "First\r\n\r\n" + kStamp);
}

void TestArticleUpdate::keepsEncodingModeAndOwner() {
    QTemporaryDir dir;
    const QString path = test::writeFile(dir.filePath(u"LEGACY.TXT"_s), "Caf\xe9 opens\r\n");
    ::chmod(QFile::encodeName(path).constData(), 0640);
    const uid_t nobody = nobodyUid();
    QVERIFY(nobody != uid_t(-1));
    QCOMPARE(::chown(QFile::encodeName(path).constData(), nobody, 0), 0);
    const std::optional<TextDocument> document = readTextFile(path);
    QCOMPARE(document->encoding, TextEncoding::Windows1252);

    const UpdateOutcome outcome = updateArticle(NativePath(path), articleDisplayText(path, document->lines),
                                                u"Zoë"_s, kNow, document->encoding);
    QVERIFY(outcome.written);
    QCOMPARE(test::readBytes(path),
             QByteArray("Caf\xe9 opens\r\n\r\nUpdated by Zo\xeb: 05-Mar-26 14:07\r\n"));
    QCOMPARE(outcome.reread->lines.at(0), u"Café opens"_s);
    const struct stat after = statOf(path);
    QCOMPARE(after.st_mode & 07777, 0640u);
    QCOMPARE(after.st_uid, nobody);
}

void TestArticleUpdate::writeFailurePartWayLeavesTheOldFileWhole() {
    QTemporaryDir dir;
    const QString path = test::writeFile(dir.filePath(u"NEWS1.TXT"_s), kArticle);
    const QString shown = articleDisplayText(path, readTextFile(path)->lines);
    // The rewritten file is longer than the child may write, as on a disk that fills up during the write.
    const int exitCode = test::runInChild(
        [&] {
            return updateArticle(NativePath(path), shown, u"Ann Admin"_s, kNow, TextEncoding::Utf8).written
                       ? 1
                       : 0;
        },
        {.fileSizeLimit = kArticle.size() / 2});
    QCOMPARE(exitCode, 0);
    QCOMPARE(test::readBytes(path), kArticle);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"NEWS1.TXT"_s});
}

void TestArticleUpdate::neverReplacesAFileTheUserMayNotWrite_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ownedByUser");
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("read-only file of the user's own") << 0444 << true << true << false;
    QTest::newRow("another user's file") << 0644 << false << true << false;
    QTest::newRow("another user's file that anyone may write") << 0666 << false << true << true;
    QTest::newRow("the user's file in a folder the user may not write") << 0644 << true << false << false;
}

void TestArticleUpdate::neverReplacesAFileTheUserMayNotWrite() {
    QFETCH(int, mode);
    QFETCH(bool, ownedByUser);
    QFETCH(bool, folderWritable);
    QFETCH(bool, replaced);
    SharedFolder folder;
    ::chmod(QFile::encodeName(folder.dir.path()).constData(), folderWritable ? 0777 : 0755);
    const QString path = test::writeFile(folder.path(u"NOTICE.TXT"_s), kArticle);
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    if (ownedByUser)
        QCOMPARE(::chown(QFile::encodeName(path).constData(), nobodyUid(), uid_t(-1)), 0);

    const int exitCode = test::runInChild(
        [&path] {
            const UpdateOutcome outcome = updateArticle(NativePath(path), u"path\r\nchanged\r\n"_s,
                                                        u"Ann Admin"_s, kNow, TextEncoding::Utf8);
            return outcome.written ? 1 : 0;
        },
        {.asNobody = true});
    QCOMPARE(exitCode, replaced ? 1 : 0);
    QCOMPARE(test::readBytes(path), replaced ? "changed\r\n\r\n" + kStamp : kArticle);
    QCOMPARE(statOf(path).st_mode & 07777, mode_t(mode));
}

QTEST_GUILESS_MAIN(TestArticleUpdate)
#include "tst_articleupdate.moc"
