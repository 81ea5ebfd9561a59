#include "core/QuestionRows.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace pbk;

class TestQuestionRows : public QObject {
    Q_OBJECT
private slots:
    void buildsARowFromTitleAndName_data();
    void buildsARowFromTitleAndName();
    void readsTheFileNameBack_data();
    void readsTheFileNameBack();
    void listsOneRowPerFile();
    void listsAnUnreadableFileWithAnEmptyTitle();
    void failsWhenTheDirectoryCannotBeListed();
    void sortsIgnoringLetterCase();
    void titleSearchCoversTheWholeRow();
    void fullTextSearchReadsEveryLineOfTheFile();
    void fullTextSearchNeverLeavesTheDirectory();
};

void TestQuestionRows::buildsARowFromTitleAndName_data() {
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("row");
    QTest::newRow("plain title") << u"Access"_s << u"FAQ1.TXT"_s << u"Access (FAQ1)"_s;
    QTest::newRow("title padded with blanks") << u"  Printing  "_s << u"FAQ2.TXT"_s << u"Printing (FAQ2)"_s;
    QTest::newRow("question mark") << u"How do I map a drive?"_s << u"FAQ12.TXT"_s
                                   << u"How do I map a drive? (FAQ12)"_s;
    QTest::newRow("small extension kept as listed") << u"access"_s << u"faq5.txt"_s << u"access (faq5)"_s;
    QTest::newRow("empty title") << QString() << u"FAQ3.TXT"_s << u" (FAQ3)"_s;
}

void TestQuestionRows::buildsARowFromTitleAndName() {
    QFETCH(QString, firstLine);
    QFETCH(QString, fileName);
    QFETCH(QString, row);
    QCOMPARE(questionRow(firstLine, fileName), row);
}

void TestQuestionRows::readsTheFileNameBack_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("fromEnd");
    QTest::addColumn<QString>("name"); // empty: the row names no question file

    QTest::newRow("display") << u"Access (FAQ1)"_s << kDisplayReadBack << u"FAQ1.TXT"_s;
    QTest::newRow("full text") << u"Access (FAQ1)"_s << kFullTextReadBack << u"FAQ1.TXT"_s;
    QTest::newRow("eight-character name") << u"Why? (FAQ12345)"_s << kDisplayReadBack << u"FAQ12345.TXT"_s;
    QTest::newRow("name kept in its letter case") << u"access (faq5)"_s << kDisplayReadBack << u"faq5.TXT"_s;
    QTest::newRow("row shorter than the reach") << u"(A)"_s << kFullTextReadBack << u"A.TXT"_s;
    QTest::newRow("parenthesised title word, display")
        << u"Printers (HP) (FAQ1)"_s << kDisplayReadBack << u"FAQ1.TXT"_s;
    QTest::newRow("parenthesised title word, full text")
        << u"Printers (HP) (FAQ1)"_s << kFullTextReadBack << u"HP) (FAQ1.TXT"_s;
    QTest::newRow("parenthesis beyond the reach") << u"Title (ABCDEFGHI)"_s << kDisplayReadBack << QString();
    QTest::newRow("no parenthesis") << u"Access FAQ1"_s << kDisplayReadBack << QString();
    QTest::newRow("no row") << QString() << kDisplayReadBack << QString();
    QTest::newRow("slash up and out") << u"(../ (A)"_s << kDisplayReadBack << QString();
    QTest::newRow("backslash up and out") << u"(..\\ (A)"_s << kDisplayReadBack << QString();
    QTest::newRow("slash within the full-text reach") << u"x (../ (FAQ1)"_s << kFullTextReadBack << QString();
    QTest::newRow("NUL cutting the name short") << QString(u"x (a\0b)"_s) << kDisplayReadBack << QString();
}

void TestQuestionRows::readsTheFileNameBack() {
    QFETCH(QString, row);
    QFETCH(int, fromEnd);
    QFETCH(QString, name);
    QCOMPARE(questionFileName(row, fromEnd).value_or(QString()), name);
}

void TestQuestionRows::listsOneRowPerFile() {
    QTemporaryDir dir;
    test::writeFile(dir.filePath(u"FAQ2.TXT"_s), "  Printing  \r\nUse the colour queue.\r\n");
    test::writeFile(dir.filePath(u"FAQ1.TXT"_s), "Access\r\nAsk your manager.\r\n");
    test::writeFile(dir.filePath(u"faq5.txt"_s), "Mail\r\n");
    test::writeFile(dir.filePath(u"EMPTY.TXT"_s), "");
    test::writeFile(dir.filePath(u"README.DOC"_s), "not a question\r\n");
    std::optional<QStringList> rows = listQuestions(dir.path());
    QVERIFY(rows);
    rows->sort();
    QCOMPARE(*rows, (QStringList{u" (EMPTY)"_s, u"Access (FAQ1)"_s, u"Mail (faq5)"_s, u"Printing (FAQ2)"_s}));
}

void TestQuestionRows::listsAnUnreadableFileWithAnEmptyTitle() {
    QTemporaryDir dir;
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    test::writeFile(dir.filePath(u"FAQ1.TXT"_s), "Access\r\nAsk your manager.\r\n");
    const QString locked = test::writeFile(dir.filePath(u"LOCKED.TXT"_s), "Secret\r\nAnswer\r\n");
    QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0) == 0);
    const QString path = dir.path();
    const int result = test::runInChild(
        [&path] {
            std::optional<QStringList> rows = listQuestions(path);
            if (!rows)
                return 1;
            rows->sort();
            if (*rows != QStringList{u" (LOCKED)"_s, u"Access (FAQ1)"_s})
                return 2;
            if (rowsMatchingFullText(*rows, path, u"A"_s) != QStringList{u"Access (FAQ1)"_s})
                return 3;
            return 0;
        },
        {.asNobody = true});
    QCOMPARE(result, 0);
}

void TestQuestionRows::failsWhenTheDirectoryCannotBeListed() {
    QTemporaryDir dir;
    QVERIFY(!listQuestions(dir.filePath(u"missing"_s)));
}

void TestQuestionRows::sortsIgnoringLetterCase() {
    QStringList rows{u"Banana (FAQ1)"_s, u"apple (FAQ2)"_s, u"cherry (FAQ3)"_s, u"Apple (FAQ0)"_s,
                     u"access (faq5)"_s};
    sortQuestionRows(rows);
    QCOMPARE(rows, (QStringList{u"access (faq5)"_s, u"Apple (FAQ0)"_s, u"apple (FAQ2)"_s, u"Banana (FAQ1)"_s,
                                u"cherry (FAQ3)"_s}));

    // Rows that differ only in letter case still come out in one fixed order.
    QStringList twins{u"apple (a)"_s, u"Apple (A)"_s};
    QStringList reversed{u"Apple (A)"_s, u"apple (a)"_s};
    sortQuestionRows(twins);
    sortQuestionRows(reversed);
    QCOMPARE(twins, reversed);
}

void TestQuestionRows::titleSearchCoversTheWholeRow() {
    const QStringList rows{u"Access (FAQ1)"_s, u"Printing (FAQ2)"_s, u"Mail (NOTES)"_s};
    QCOMPARE(rowsMatchingTitle(rows, u"PRINT"_s), QStringList{u"Printing (FAQ2)"_s});
    QCOMPARE(rowsMatchingTitle(rows, u"faq"_s), (QStringList{u"Access (FAQ1)"_s, u"Printing (FAQ2)"_s}));
    // Title and name are one text.
    QCOMPARE(rowsMatchingTitle(rows, u"L (N"_s), QStringList{u"Mail (NOTES)"_s});
    QCOMPARE(rowsMatchingTitle(rows, u"TONER"_s), QStringList());
}

void TestQuestionRows::fullTextSearchReadsEveryLineOfTheFile() {
    QTemporaryDir dir;
    test::writeFile(dir.filePath(u"FAQ1.TXT"_s), "Access\r\nAsk your manager for the PRINTER group.\r\n");
    test::writeFile(dir.filePath(u"FAQ2.TXT"_s), "Printing\r\nUse the colour queue.\r\n");
    test::writeFile(dir.filePath(u"FAQ3.TXT"_s), "Mail\r\nEmpty the deleted items.\r\n");
    test::writeFile(dir.filePath(u"faq4.txt"_s), "Toner\r\nThe printer room has spares.\r\n");
    test::writeFile(dir.filePath(u"EMPTY.TXT"_s), "");
    const QStringList rows{u"Access (FAQ1)"_s, u"Printing (FAQ2)"_s, u"Mail (FAQ3)"_s,
                           u"Toner (faq4)"_s,  u" (EMPTY)"_s,        u"Gone (GONE)"_s};
    // The answer counts in any letter case, the question too; the file found whatever its name's case.
    QCOMPARE(rowsMatchingFullText(rows, dir.path(), u"PRINT"_s),
             (QStringList{u"Access (FAQ1)"_s, u"Printing (FAQ2)"_s, u"Toner (faq4)"_s}));
    // The row text itself is not searched.
    QCOMPARE(rowsMatchingFullText(rows, dir.path(), u"FAQ"_s), QStringList());
    // A title ending in a parenthesised word reads back a name that names no file.
    test::writeFile(dir.filePath(u"FAQ6.TXT"_s), "Printers (HP)\r\nUse the HP paper.\r\n");
    QCOMPARE(rowsMatchingFullText({u"Printers (HP) (FAQ6)"_s}, dir.path(), u"HP"_s), QStringList());
    QVERIFY(fileHoldsText(dir.filePath(u"FAQ6.TXT"_s), u"hp paper"_s));
}

void TestQuestionRows::fullTextSearchNeverLeavesTheDirectory() {
    QTemporaryDir root;
    const QString faq = root.filePath(u"faq"_s);
    test::writeFile(faq + u"/FAQ1.TXT"_s, "x (../\r\nNothing here.\r\n");
    // What the crafted title would reach one level up.
    test::writeFile(root.filePath(u" (FAQ1.TXT"_s), "SECRET\r\n");
    const QString row = questionRow(u"x (../"_s, u"FAQ1.TXT"_s);
    QVERIFY(!questionFileName(row, kFullTextReadBack));
    QCOMPARE(rowsMatchingFullText({row}, faq, u"SECRET"_s), QStringList());
}

QTEST_GUILESS_MAIN(TestQuestionRows)
#include "tst_questionrows.moc"
