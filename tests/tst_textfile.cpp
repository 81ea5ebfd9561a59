#include "platform/Fd.h"
#include "platform/FileSystem.h"
#include "platform/TextDocument.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <limits>

using namespace Qt::StringLiterals;
using namespace pbk;

Q_DECLARE_METATYPE(pbk::TextEncoding)

class TestTextFile : public QObject {
    Q_OBJECT
private slots:
    void splitsLines_data();
    void splitsLines();
    void decodesUtf8OrWindows1252_data();
    void decodesUtf8OrWindows1252();
    void encodesBackInTheSameEncoding();
    void failedOpenGivesTheSystemsText();
    void readsWhateverLengthTheStatusClaims_data();
    void readsWhateverLengthTheStatusClaims();

private:
    QTemporaryDir m_dir;
};

void TestTextFile::splitsLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n") << QStringList{u"one"_s, u"two"_s};
    QTest::newRow("CR alone") << QByteArray("one\rtwo") << QStringList{u"one"_s, u"two"_s};
    QTest::newRow("LF alone") << QByteArray("one\ntwo\n") << QStringList{u"one"_s, u"two"_s};
    QTest::newRow("mixed ends") << QByteArray("a\r\nb\rc\nd") << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    QTest::newRow("CR then CR LF") << QByteArray("a\r\r\nb") << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("LF then CR") << QByteArray("a\n\rb") << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("blank lines") << QByteArray("\r\n\r\n") << QStringList{QString(), QString()};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("no final line end") << QByteArray("last") << QStringList{u"last"_s};
    QTest::newRow("NUL byte kept") << QByteArray("a\0b\r\n", 5) << QStringList{QString(u"a\0b"_s)};
    const QByteArray longLine(64 * 1024 - 1, 'x');
    QTest::newRow("CR LF across a read boundary")
        << (longLine + "\r\ny") << QStringList{QString::fromLatin1(longLine), u"y"_s};
}

void TestTextFile::splitsLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    const QString path = test::writeFile(m_dir.filePath(u"lines.txt"_s), bytes);
    const std::optional<TextDocument> document = readTextFile(path);
    QVERIFY(document);
    QCOMPARE(document->lines, lines);
}

void TestTextFile::decodesUtf8OrWindows1252_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << QStringList{u"café €"_s}
                           << TextEncoding::Utf8;
    QTest::newRow("plain ascii") << QByteArray("plain") << QStringList{u"plain"_s} << TextEncoding::Utf8;
    QTest::newRow("windows-1252") << QByteArray("caf\xe9 \x80\r\n\x93quoted\x94")
                                  << QStringList{u"café €"_s, u"\u201Cquoted\u201D"_s}
                                  << TextEncoding::Windows1252;
    // The first line alone would pass as UTF-8; the second shows the file is a legacy one.
    QTest::newRow("legacy file found out late")
        << QByteArray("\xc3\xa9\r\n\xe9") << QStringList{u"\u00C3\u00A9"_s, u"é"_s}
        << TextEncoding::Windows1252;
}

void TestTextFile::decodesUtf8OrWindows1252() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(TextEncoding, encoding);
    const QString path = test::writeFile(m_dir.filePath(u"encoded.txt"_s), bytes);
    const std::optional<TextDocument> document = readTextFile(path);
    QVERIFY(document);
    QCOMPARE(document->lines, lines);
    QCOMPARE(document->encoding, encoding);
}

void TestTextFile::encodesBackInTheSameEncoding() {
    QCOMPARE(encodeText(u"café € \u201C"_s, TextEncoding::Windows1252), QByteArray("caf\xe9 \x80 \x93"));
    QCOMPARE(encodeText(u"\u65E5"_s, TextEncoding::Windows1252), QByteArray("?"));
    QCOMPARE(encodeText(u"café"_s, TextEncoding::Utf8), QByteArray("caf\xc3\xa9"));
    QByteArray every;
    for (int byte = 0; byte < 256; ++byte)
        every.append(char(byte));
    QCOMPARE(encodeText(decodeText(every, TextEncoding::Windows1252), TextEncoding::Windows1252), every);
}

void TestTextFile::failedOpenGivesTheSystemsText() {
    QString error;
    QVERIFY(!readTextFile(m_dir.filePath(u"missing.txt"_s), &error));
    QCOMPARE(error, u"No such file or directory"_s);
    QVERIFY(!readTextFile(m_dir.path(), &error));
    QVERIFY(!error.isEmpty());
}

void TestTextFile::readsWhateverLengthTheStatusClaims_data() {
    QTest::addColumn<qint64>("claimed");
    QTest::addColumn<qint64>("largest");
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    QTest::newRow("nothing claimed") << qint64(0) << most - 1;
    QTest::newRow("shorter than it is") << qint64(3) << most - 1;
    QTest::newRow("the most a status can claim") << most << most - 1;
    QTest::newRow("the most, with a small bound") << most << qint64(100);
    QTest::newRow("a bound below a first piece") << qint64(10) << qint64(60);
}

// A share client's status may claim any length; what is read is the file.
void TestTextFile::readsWhateverLengthTheStatusClaims() {
    QFETCH(qint64, claimed);
    QFETCH(qint64, largest);
    const QByteArray bytes = "Feedback recorded at: 05-Mar-26 14:07:40\r\n";
    const QString path = test::writeFile(m_dir.filePath(u"claimed length.txt"_s), bytes);
    int error = 0;
    const Fd file = openFile(QFile::encodeName(path), O_RDONLY | O_CLOEXEC, 0, &error);
    QVERIFY(file.isOpen());
    QByteArray read;
    QVERIFY(readWholeFile(file.get(), read, &error, claimed, largest));
    QCOMPARE(read, bytes);
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
