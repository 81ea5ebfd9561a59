/*
 * Checks how many text files in a directory count as recent, and whether a written stamp belongs
 * to today. Both questions are put relative to a fixed day that the tests pass in, so the results
 * do not change with the clock. The counting test gives real files the modification times from its
 * table and compares the number returned; the stamp test works on text alone.
 */
#include "core/RecentFiles.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace pbk;

namespace {

// The stamps further down spell this same day as "05-Mar-96", so changing it means changing them
// too.
const QDate kToday(1996, 3, 5);

// A negative count gives a later day: daysAgo(-3) is noon on 8 March 1996. Times are local.
QDateTime daysAgo(int days, QTime time = QTime(12, 0)) {
    return QDateTime(kToday.addDays(-days), time);
}

} // namespace

class TestRecentFiles : public QObject {
    Q_OBJECT
private slots:
    void countsFilesWithinTheDayWindow_data();
    void countsFilesWithinTheDayWindow();
    void givesNothingForAMissingDirectory();
    void readsAConfiguredPath();
    void tellsAStampOfToday_data();
    void tellsAStampOfToday();
};

// Age is counted in calendar days and must be smaller than the window. Each row needs as many
// times as names, because the test pairs them by index.
void TestRecentFiles::countsFilesWithinTheDayWindow_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QDateTime>>("modified");
    QTest::addColumn<double>("dayWindow");
    QTest::addColumn<int>("expected");

    using Times = QList<QDateTime>;
    QTest::newRow("today at midnight and at 23:59, window 1")
        << QStringList{u"NOTE.TXT"_s, u"late.txt"_s}
        << Times{daysAgo(0, QTime(0, 0)), daysAgo(0, QTime(23, 59))} << 1.0 << 2;
    // Less than a day before today's noon, but the date differs, so the age is 1, and 1 is not
    // below 1.
    QTest::newRow("yesterday 23:59 is outside window 1")
        << QStringList{u"NOTE.TXT"_s} << Times{daysAgo(1, QTime(23, 59))} << 1.0 << 0;
    QTest::newRow("two days ago at any time, window 1")
        << QStringList{u"EARLY.TXT"_s, u"LATE.TXT"_s}
        << Times{daysAgo(2, QTime(0, 0)), daysAgo(2, QTime(23, 59))} << 1.0 << 0;
    QTest::newRow("six days counts with window 7")
        << QStringList{u"FAQ1.TXT"_s} << Times{daysAgo(6)} << 7.0 << 1;
    QTest::newRow("seven days is the edge of window 7")
        << QStringList{u"FAQ1.TXT"_s} << Times{daysAgo(7, QTime(23, 59))} << 7.0 << 0;
    QTest::newRow("eight days is outside window 7")
        << QStringList{u"FAQ1.TXT"_s} << Times{daysAgo(8)} << 7.0 << 0;
    QTest::newRow("a future date counts") << QStringList{u"NEXT.TXT"_s} << Times{daysAgo(-3)} << 1.0 << 1;
    // Today has age 0, which is not below -0.5; tomorrow has age -1, which is.
    QTest::newRow("a negative window counts only future dates")
        << QStringList{u"TODAY.TXT"_s, u"TOMORROW.TXT"_s} << Times{daysAgo(0), daysAgo(-1)} << -0.5 << 1;
    // Ages 0, 1 and 2 are below 2.5 and 3 is not. Cutting the window down to 2 would lose A2.TXT
    // and give 2.
    QTest::newRow("window 2.5 counts ages 0 to 2")
        << QStringList{u"A0.TXT"_s, u"A1.TXT"_s, u"A2.TXT"_s, u"A3.TXT"_s}
        << Times{daysAgo(0), daysAgo(1), daysAgo(2, QTime(0, 0)), daysAgo(3, QTime(23, 59))} << 2.5 << 3;
    QTest::newRow("names in any letter case") << QStringList{u"lower.txt"_s, u"Mixed.Txt"_s, u"UPPER.TXT"_s}
                                              << Times{daysAgo(0), daysAgo(0), daysAgo(0)} << 1.0 << 3;
    QTest::newRow("only *.doc files")
        << QStringList{u"NOTE.DOC"_s, u"memo.doc"_s} << Times{daysAgo(0), daysAgo(0)} << 1.0 << 0;
    QTest::newRow("a name that only contains .txt")
        << QStringList{u"NOTE.TXT.BAK"_s, u"txt"_s} << Times{daysAgo(0), daysAgo(0)} << 1.0 << 0;
    QTest::newRow("empty directory") << QStringList{} << Times{} << 7.0 << 0;
}

void TestRecentFiles::countsFilesWithinTheDayWindow() {
    QFETCH(QStringList, names);
    QFETCH(QList<QDateTime>, modified);
    QFETCH(double, dayWindow);
    QFETCH(int, expected);
    QTemporaryDir dir;
    for (qsizetype i = 0; i < names.size(); ++i)
        test::writeFile(dir.filePath(names[i]), "Title\r\nBody\r\n", modified[i]);
    // A directory named like an article, and a hidden article, are never counted.
    QVERIFY(QDir(dir.path()).mkdir(u"OLD.TXT"_s));
    // With age 0 this file would count in every window above 0. The directory takes its time from
    // the system clock, long after the fixed day, and would count as a future date.
    test::writeFile(dir.filePath(u".HIDDEN.TXT"_s), "Title\r\n", daysAgo(0));

    QCOMPARE(CountRecentFiles(dir.path(), dayWindow, kToday), expected);
}

void TestRecentFiles::givesNothingForAMissingDirectory() {
    QTemporaryDir dir;
    // A missing directory gives a plain 0, the same answer as an empty one.
    QCOMPARE(CountRecentFiles(dir.filePath(u"missing"_s), 7, kToday), 0);
}

void TestRecentFiles::readsAConfiguredPath() {
    // Settings write backslashes and ignore the letter case of names.
    QTemporaryDir dir;
    test::writeFile(dir.filePath(u"news/notice/NOTE.TXT"_s), "Title\r\n", daysAgo(0));
    // On disk the directories are in small letters with forward slashes, so the path as written
    // would not open on a case-sensitive file system.
    const QString configured = dir.path() + u"\\NEWS\\Notice"_s;
    QCOMPARE(CountRecentFiles(configured, 1, kToday), 1);
}

void TestRecentFiles::tellsAStampOfToday_data() {
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<bool>("ofToday");
    QTest::newRow("today at midnight") << u"05-Mar-96 00:00"_s << true;
    QTest::newRow("today at 23:59") << u"05-Mar-96 23:59"_s << true;
    QTest::newRow("yesterday 23:59") << u"04-Mar-96 23:59"_s << false;
    QTest::newRow("two days ago") << u"03-Mar-96 09:15"_s << false;
    // Later days count as well, so the rule is "today or after", whatever the time of day.
    QTest::newRow("a later date") << u"01-Apr-96 08:00"_s << true;
    QTest::newRow("empty stamp") << QString() << false;
    // Text that cannot be read as a stamp gives false, as the empty stamp does.
    QTest::newRow("unreadable stamp") << u"not a stamp"_s << false;
}

void TestRecentFiles::tellsAStampOfToday() {
    QFETCH(QString, stamp);
    QFETCH(bool, ofToday);
    QCOMPARE(isStampOfToday(stamp, kToday), ofToday);
}

QTEST_GUILESS_MAIN(TestRecentFiles)
#include "tst_recentfiles.moc"
