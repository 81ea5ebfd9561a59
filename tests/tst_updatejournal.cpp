#include "platform/UpdateJournal.h"
#include "support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <climits>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace pbk;

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    ::lstat(native(path).constData(), &st);
    return st.st_mode & 07777;
}

// Runs the body with XDG_STATE_HOME and HOME set as given (an empty value unsets it), then puts them back.
template <typename Body>
void withEnvironment(const QByteArray& stateHome, const QByteArray& home, Body body) {
    const QByteArray oldState = qgetenv("XDG_STATE_HOME");
    const QByteArray oldHome = qgetenv("HOME");
    const auto set = [](const char* name, const QByteArray& value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("XDG_STATE_HOME", stateHome);
    set("HOME", home);
    body();
    set("XDG_STATE_HOME", oldState);
    set("HOME", oldHome);
}

} // namespace

class TestUpdateJournal : public QObject {
    Q_OBJECT
private slots:
    void makesAFolderOnlyTheUserMayEnter_data();
    void makesAFolderOnlyTheUserMayEnter();
    void refusesAFolderThatIsNotTheUsersOwn_data();
    void refusesAFolderThatIsNotTheUsersOwn();
    void temporaryNamesFitTheNameLimit_data();
    void temporaryNamesFitTheNameLimit();
};

void TestUpdateJournal::makesAFolderOnlyTheUserMayEnter_data() {
    QTest::addColumn<QString>("stateHome"); // relative to the test's folder; "" for none
    QTest::addColumn<QString>("expected");  // the same
    QTest::newRow("XDG_STATE_HOME, its parents made too")
        << u"home of ann/.state dir"_s << u"home of ann/.state dir/pelbrook"_s;
    QTest::newRow("no XDG_STATE_HOME: under the home folder")
        << QString() << u"home of ann/.local/state/pelbrook"_s;
    QTest::newRow("a relative XDG_STATE_HOME counts as none")
        << u"relative"_s << u"home of ann/.local/state/pelbrook"_s;
}

void TestUpdateJournal::makesAFolderOnlyTheUserMayEnter() {
    QFETCH(QString, stateHome);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString home = dir.filePath(u"home of ann"_s);
    QVERIFY(QDir().mkpath(home));
    const QByteArray state =
        stateHome.isEmpty()
            ? QByteArray()
            : (stateHome == u"relative"_s ? "relative/state" : native(dir.filePath(stateHome)));
    withEnvironment(state, native(home), [&] {
        int error = 0;
        QVERIFY(!stateFolder(false, error));
        QCOMPARE(error, ENOENT);
        const std::optional<QByteArray> folder = stateFolder(true, error);
        QVERIFY(folder);
        QCOMPARE(*folder, native(dir.filePath(expected)));
        QCOMPARE(modeOf(dir.filePath(expected)), mode_t(0700));
        // A folder of the user's own that others may enter is closed to them.
        QCOMPARE(::chmod(folder->constData(), 0755), 0);
        QCOMPARE(stateFolder(false, error), folder);
        QCOMPARE(modeOf(dir.filePath(expected)), mode_t(0700));
    });
    QVERIFY(!QFileInfo::exists(u"relative"_s));
}

void TestUpdateJournal::refusesAFolderThatIsNotTheUsersOwn_data() {
    QTest::addColumn<QString>("planted");
    QTest::addColumn<int>("error");
    QTest::newRow("another user's folder") << u"foreign folder"_s << EACCES;
    QTest::newRow("a link to another folder") << u"link"_s << ELOOP;
    QTest::newRow("a file") << u"file"_s << ENOTDIR;
}

// The old texts of articles go only where no other user can read or change them.
void TestUpdateJournal::refusesAFolderThatIsNotTheUsersOwn() {
    QFETCH(QString, planted);
    QFETCH(int, error);
    QTemporaryDir dir;
    ::chmod(native(dir.path()).constData(), 0777);
    const QString folder = dir.filePath(u"pelbrook"_s);
    const passwd* nobody = ::getpwnam("nobody");
    QVERIFY(nobody);
    if (planted == u"foreign folder"_s) {
        QVERIFY(QDir().mkdir(folder));
        ::chmod(native(folder).constData(), 0700);
        // Made by the user nobody, who then runs the program as well: it is root's folder to nobody.
        QCOMPARE(::chown(native(folder).constData(), 0, 0), 0);
    } else if (planted == u"link"_s) {
        QVERIFY(QDir().mkdir(dir.filePath(u"elsewhere"_s)));
        ::chmod(native(dir.filePath(u"elsewhere"_s)).constData(), 0777);
        QVERIFY(QFile::link(dir.filePath(u"elsewhere"_s), folder));
    } else {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    withEnvironment(native(dir.path()), QByteArray("/nonexistent"), [&] {
        const int exitCode = test::runInChild(
            [&] {
                int failure = 0;
                if (stateFolder(true, failure))
                    return 1;
                return failure == error ? 0 : 2;
            },
            {.asNobody = true});
        QCOMPARE(exitCode, 0);
    });
    QCOMPARE(QDir(dir.filePath(u"elsewhere"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
}

void TestUpdateJournal::temporaryNamesFitTheNameLimit_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("named");
    QTest::newRow("a short name") << 12 << true;
    QTest::newRow("247 bytes: the name fits with its dot and letters") << 247 << true;
    QTest::newRow("248 bytes") << 248 << false;
    QTest::newRow("255 bytes, the longest name") << 255 << false;
}

void TestUpdateJournal::temporaryNamesFitTheNameLimit() {
    QFETCH(int, length);
    QFETCH(bool, named);
    // Letters of two bytes each, as names of accented words are; the length counts bytes.
    QByteArray name = QByteArray(" caf\xc3\xa9 menu ") + QByteArray(length, 'x');
    name.truncate(length);
    QSet<QByteArray> seen;
    for (int i = 0; i < 20; ++i) {
        const QByteArray temporary = temporaryNameFor(name);
        QVERIFY(temporary.size() <= NAME_MAX);
        QVERIFY(temporary.startsWith('.'));
        QVERIFY(!temporary.contains('/'));
        if (named) {
            QCOMPARE(temporary.chopped(6), '.' + name + '.');
        } else {
            // The beginning of the name, in whole letters, tells a colleague whose it is; a name that ends
            // otherwise gets a name of its own.
            QVERIFY(temporary.startsWith(". caf\xc3\xa9 menu "));
            QVERIFY(QString::fromUtf8(temporary).toUtf8() == temporary);
            QByteArray other = name;
            other.back() = 'y';
            QVERIFY(temporaryNameFor(other).chopped(6) != temporary.chopped(6));
        }
        seen.insert(temporary);
    }
    // Each update's own letters.
    QVERIFY(seen.size() > 15);
}

QTEST_GUILESS_MAIN(TestUpdateJournal)
#include "tst_updatejournal.moc"
