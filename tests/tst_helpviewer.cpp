#include "platform/HelpViewer.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace pbk;

// The real viewer start, with a small script standing in for the help program: it writes the number of
// arguments it got and each argument on a line of its own into "arguments" beside itself.
class TestHelpViewer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void startsTheViewerWithTheFileAsOneArgument_data();
    void startsTheViewerWithTheFileAsOneArgument();
    void neverHandsTheFileAsAnOption_data();
    void neverHandsTheFileAsAnOption();
    void failsWhenTheViewerCannotStart_data();
    void failsWhenTheViewerCannotStart();

private:
    QString arguments() const { return m_dir->filePath(u"arguments"_s); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_viewer;
};

void TestHelpViewer::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_viewer = test::writeFile(m_dir->filePath(u"viewer"_s), "#!/bin/sh\n"
                                                             "out=\"$(dirname \"$0\")/arguments\"\n"
                                                             "printf '%s\\n' \"$#\" \"$@\" > \"$out.part\"\n"
                                                             "mv \"$out.part\" \"$out\"\n");
    QFile::setPermissions(m_viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestHelpViewer::startsTheViewerWithTheFileAsOneArgument_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("plain name") << u"guide.html"_s;
    QTest::newRow("blanks") << u"network user guide.html"_s;
    QTest::newRow("shell characters") << u"guide; touch ran & $(touch ran) `touch ran` | 'q' \"d\".hlp"_s;
    QTest::newRow("missing file still starts the viewer") << u"no such guide.hlp"_s;
}

void TestHelpViewer::startsTheViewerWithTheFileAsOneArgument() {
    QFETCH(QString, name);
    const QString helpFile = m_dir->filePath(name);
    if (!name.startsWith(u"no such"_s))
        test::writeFile(helpFile, "<html></html>\n");
    ProgramHelpViewer viewer;
    QVERIFY(viewer.open(m_viewer, helpFile));
    QTRY_VERIFY(QFile::exists(arguments()));
    QCOMPARE(QString::fromUtf8(test::readBytes(arguments())), u"1\n"_s + helpFile + u'\n');
    QVERIFY(!QFile::exists(m_dir->filePath(u"ran"_s)));
    QVERIFY(!QFile::exists(u"ran"_s));
}

void TestHelpViewer::neverHandsTheFileAsAnOption_data() {
    QTest::addColumn<QString>("name"); // relative to the program's working directory
    QTest::addColumn<bool>("madeAbsolute");
    QTest::newRow("a name like an option") << u"--help"_s << true;
    QTest::newRow("a name like a short option with a value") << u"-display guide.html"_s << true;
    QTest::newRow("the end of the options") << u"--"_s << true;
    QTest::newRow("a dash alone, standard input to many programs") << u"-"_s << true;
    QTest::newRow("a plain relative name goes as configured") << u"guide.html"_s << false;
}

void TestHelpViewer::neverHandsTheFileAsAnOption() {
    QFETCH(QString, name);
    QFETCH(bool, madeAbsolute);
    test::writeFile(m_dir->filePath(name), "<html></html>\n");
    const QString workingDirectory = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(workingDirectory); });
    QVERIFY(QDir::setCurrent(m_dir->path()));
    ProgramHelpViewer viewer;
    QVERIFY(viewer.open(m_viewer, name));
    QTRY_VERIFY(QFile::exists(arguments()));
    const QStringList got = QString::fromUtf8(test::readBytes(arguments())).split(u'\n');
    QCOMPARE(got.value(0), u"1"_s);
    const QString argument = got.value(1);
    if (!madeAbsolute) {
        QCOMPARE(argument, name);
        return;
    }
    QVERIFY2(argument.startsWith(u'/'), qPrintable(argument));
    QCOMPARE(QFileInfo(argument).canonicalFilePath(), QFileInfo(m_dir->filePath(name)).canonicalFilePath());
}

void TestHelpViewer::failsWhenTheViewerCannotStart_data() {
    QTest::addColumn<QString>("program");
    QTest::newRow("missing program") << u"/nonexistent/viewer"_s;
    QTest::newRow("program not on the path") << u"no-such-help-viewer-program"_s;
    QTest::newRow("no program configured") << QString();
    QTest::newRow("file that cannot run") << u"guide.html"_s;
}

void TestHelpViewer::failsWhenTheViewerCannotStart() {
    QFETCH(QString, program);
    const QString notExecutable = test::writeFile(m_dir->filePath(u"guide.html"_s), "<html></html>\n");
    ProgramHelpViewer viewer;
    QVERIFY(!viewer.open(program == u"guide.html"_s ? notExecutable : program, notExecutable));
}

QTEST_GUILESS_MAIN(TestHelpViewer)
#include "tst_helpviewer.moc"
