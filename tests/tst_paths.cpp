#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace pbk;

class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void mapsDriveLettersAndSeparators_data();
    void mapsDriveLettersAndSeparators();
    void findsNamesRegardlessOfCase();
    void prefersTheExactName();
    void joinsWithTheDirectorysSeparator_data();
    void joinsWithTheDirectorysSeparator();
    void listsOnlyVisibleTextFiles();
    void listingAMissingDirectoryFails();
    void appendTestCreatesAnEmptyFileAndKeepsContent();
    void readTestReportsTheSystemsError();
    void clampsTimesBeyondTheYears1To9999_data();
    void clampsTimesBeyondTheYears1To9999();
};

void TestPaths::mapsDriveLettersAndSeparators_data() {
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("local");
    QTest::newRow("drive path") << u"I:\\News\\Faq\\FAQ1.TXT"_s << u"/mnt/i/News/Faq/FAQ1.TXT"_s;
    QTest::newRow("drive root") << u"i:"_s << u"/mnt/i"_s;
    QTest::newRow("drive root with separator") << u"i:\\"_s << u"/mnt/i/"_s;
    QTest::newRow("drive-relative name") << u"f:motd"_s << u"/mnt/f/motd"_s;
    QTest::newRow("posix path with a backslash") << u"/nowhere/news\\a.txt"_s << u"/nowhere/news/a.txt"_s;
    QTest::newRow("doubled separators") << u"i:\\\\news"_s << u"/mnt/i/news"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestPaths::mapsDriveLettersAndSeparators() {
    QFETCH(QString, configured);
    QFETCH(QString, local);
    QCOMPARE(localPath(configured), local);
}

void TestPaths::findsNamesRegardlessOfCase() {
    QTemporaryDir dir;
    const QString file = test::writeFile(dir.filePath(u"News/Faq/faq1.txt"_s), "Access\r\n");
    QCOMPARE(localPath(dir.path() + u"\\NEWS\\faq\\FAQ1.TXT"_s), file);
    QCOMPARE(localPath(dir.path() + u"/news/FAQ/Faq1.Txt"_s), file);
    // A missing name stays as written, and so does everything below it.
    QCOMPARE(localPath(dir.path() + u"/news/Missing/FAQ1.TXT"_s), dir.path() + u"/News/Missing/FAQ1.TXT"_s);
}

void TestPaths::prefersTheExactName() {
    QTemporaryDir dir;
    test::writeFile(dir.filePath(u"a.txt"_s), "lower");
    const QString upper = test::writeFile(dir.filePath(u"A.TXT"_s), "upper");
    QCOMPARE(localPath(dir.path() + u"\\A.TXT"_s), upper);
}

void TestPaths::joinsWithTheDirectorysSeparator_data() {
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("joined");
    QTest::newRow("drive path") << u"i:\\news"_s << u"i:\\news\\NEWS1.TXT"_s;
    QTest::newRow("drive root") << u"i:"_s << u"i:\\NEWS1.TXT"_s;
    QTest::newRow("posix path") << u"/srv/news"_s << u"/srv/news/NEWS1.TXT"_s;
    QTest::newRow("relative name") << u"news"_s << u"news/NEWS1.TXT"_s;
}

void TestPaths::joinsWithTheDirectorysSeparator() {
    QFETCH(QString, directory);
    QFETCH(QString, joined);
    QCOMPARE(joinPath(directory, u"NEWS1.TXT"_s), joined);
}

void TestPaths::listsOnlyVisibleTextFiles() {
    QTemporaryDir dir;
    for (const char* name : {"A.TXT", "b.txt", "c.Txt", "d.doc", "e.txt.bak", ".hidden.txt"})
        test::writeFile(dir.filePath(QString::fromLatin1(name)), "title\r\n");
    QDir(dir.path()).mkdir(u"OLD.TXT"_s);
    QFile::link(dir.filePath(u"A.TXT"_s), dir.filePath(u"link.txt"_s));

    std::optional<QStringList> names = listTextFiles(dir.path());
    QVERIFY(names);
    names->sort();
    QCOMPARE(*names, (QStringList{u"A.TXT"_s, u"b.txt"_s, u"c.Txt"_s, u"link.txt"_s}));

    QTemporaryDir empty;
    QCOMPARE(listTextFiles(empty.path()), std::optional<QStringList>(QStringList()));
}

void TestPaths::listingAMissingDirectoryFails() {
    QTemporaryDir dir;
    QVERIFY(!listTextFiles(dir.filePath(u"missing"_s)));
    test::writeFile(dir.filePath(u"plain"_s), "x");
    QVERIFY(!listTextFiles(dir.filePath(u"plain"_s)));
}

void TestPaths::appendTestCreatesAnEmptyFileAndKeepsContent() {
    QTemporaryDir dir;
    const QString created = dir.filePath(u"comments.txt"_s);
    QVERIFY(canOpenForAppending(created));
    QVERIFY(QFileInfo::exists(created));
    QCOMPARE(QFileInfo(created).size(), 0);

    const QString existing = test::writeFile(dir.filePath(u"old.txt"_s), "kept\r\n");
    QVERIFY(canOpenForAppending(existing));
    QCOMPARE(test::readBytes(existing), QByteArray("kept\r\n"));

    QString error;
    QVERIFY(!canOpenForAppending(dir.filePath(u"missing/comments.txt"_s), &error));
    QCOMPARE(error, u"No such file or directory"_s);
}

void TestPaths::readTestReportsTheSystemsError() {
    QTemporaryDir dir;
    QString error;
    QVERIFY(!canOpenForReading(dir.filePath(u"motd"_s), &error));
    QCOMPARE(error, u"No such file or directory"_s);
    QVERIFY(!canOpenForReading(dir.path(), &error));
    QCOMPARE(error, u"Is a directory"_s);
    const QString empty = test::writeFile(dir.filePath(u"empty"_s), "");
    QVERIFY(canOpenForReading(empty));
    const QDateTime modified(QDate(1996, 3, 5), QTime(14, 7, 31));
    test::writeFile(dir.filePath(u"dated"_s), "x", modified);
    QCOMPARE(modificationTime(dir.path() + u"\\DATED"_s), std::optional<QDateTime>(modified));
}

void TestPaths::clampsTimesBeyondTheYears1To9999_data() {
    QTest::addColumn<qint64>("seconds"); // the file's modification time, seconds since 1970 UTC
    QTest::addColumn<long>("nanoseconds");
    QTest::addColumn<QDateTime>("shown");
    const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc());
    const QDateTime first(QDate(1, 1, 2), QTime(0, 0), QTimeZone::utc());
    QTest::newRow("2^62 seconds, which tmpfs takes") << (qint64(1) << 62) << 999999999L << last;
    QTest::newRow("the first second after the year 9999") << qint64(253402300800) << 0L << last;
    QTest::newRow("the last second of the year 9999") << qint64(253402300799) << 0L << last;
    QTest::newRow("-2^62 seconds") << -(qint64(1) << 62) << 0L << first;
    QTest::newRow("the first day of the year 1, local time before it elsewhere")
        << qint64(-62135596800) << 0L << first;
    QTest::newRow("an ordinary time keeps its milliseconds")
        << qint64(826034851) << 250000000L
        << QDateTime(QDate(1996, 3, 5), QTime(14, 7, 31, 250), QTimeZone::utc());
}

void TestPaths::clampsTimesBeyondTheYears1To9999() {
    QFETCH(qint64, seconds);
    QFETCH(long, nanoseconds);
    QFETCH(QDateTime, shown);
    // The disk's file system may clamp such a time itself; tmpfs stores it as given.
    for (const QString& base : {QDir::tempPath(), u"/dev/shm"_s}) {
        QTemporaryDir dir(base + u"/tst_paths-XXXXXX"_s);
        if (!dir.isValid())
            continue;
        const QString file = test::writeFile(dir.filePath(u"far future.txt"_s), "Title\r\n");
        const QByteArray native = QFile::encodeName(file);
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), nanoseconds}};
        struct stat st {};
        if (::utimensat(AT_FDCWD, native.constData(), times, 0) != 0 ||
            ::stat(native.constData(), &st) != 0 || st.st_mtim.tv_sec != seconds)
            continue;
        QCOMPARE(modificationTime(file), std::optional<QDateTime>(shown));
        return;
    }
    QSKIP("No file system here stores that modification time as given (tmpfs in /dev/shm would)");
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
