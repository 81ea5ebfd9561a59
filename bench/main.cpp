// The benchmark: each path of the program that reads a whole directory, beside its floor or peer,
// measured interleaved in one run on corpora it writes itself, with the file-system calls per listed file
// and the memory that 10,000 rows take. scripts/bench.sh builds it in Release and runs it.
//
// Usage: pbk_bench [--sizes 1000,10000,100000] [--reps 5] [--budget SECONDS] [--count-up-to FILES]
//                  [--memory-at FILES] [--work DIRECTORY] [--paths KEY,...] [--share FOLDER]
//                  [--share-files FILES]
// The keys of --paths: article-list, all-articles, faq-open, full-text-rare, full-text-none,
// full-text-lower, title-search, startup.
// The benchmark runs itself as a child to count one side under strace or to measure memory:
//        pbk_bench --child count PATH pelbrook|floor ROOT FILES measure|prepare
//        pbk_bench --child memory article|faq pelbrook|floor ROOT FILES
//        pbk_bench --child share pelbrook|floor DIRECTORY   (prints the rows listed and the milliseconds)

#include "bench/Corpus.h"
#include "bench/Floor.h"
#include "bench/Measures.h"
#include "bench/Processes.h"
#include "bench/ShareRequests.h"
#include "bench/Table.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <thread>

using namespace Qt::StringLiterals;
using namespace pbk::bench;

namespace {

struct Options {
    QList<qsizetype> sizes = {1000, 10000, 100000};
    int reps = 5;
    double budgetMs = 60000;
    qsizetype countUpTo = 10000;
    qsizetype memoryAt = 10000;
    QString work = QDir::tempPath();
    // Only these paths (their keys, as pathKeys() names them); all of them when empty.
    QStringList paths;
    // A folder where scripts/share.sh brought up an SMB share, and how many articles to list through it.
    QString share;
    qsizetype shareFiles = 1000;
    // A path slower than this is not run again under strace.
    double countLimitMs = 5000;
};

void say(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

[[noreturn]] void usage(const QString& problem) {
    say(problem);
    say(u"Usage: pbk_bench [--sizes 1000,10000,100000] [--reps 5] [--budget SECONDS] "
        u"[--count-up-to FILES] [--memory-at FILES] [--work DIRECTORY] [--paths KEY,...] [--share FOLDER] "
        u"[--share-files FILES]"_s);
    std::exit(2);
}

Options parseOptions(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (i + 1 >= arguments.size())
            usage(name + u" needs a value"_s);
        const QString value = arguments[++i];
        bool ok = true;
        if (name == u"--sizes") {
            options.sizes.clear();
            for (const QString& size : value.split(u',')) {
                options.sizes.append(size.toLongLong(&ok));
                if (!ok || options.sizes.last() < 1)
                    usage(u"--sizes takes file counts such as 1000,10000"_s);
            }
        } else if (name == u"--reps") {
            options.reps = value.toInt(&ok);
        } else if (name == u"--budget") {
            options.budgetMs = value.toDouble(&ok) * 1000;
        } else if (name == u"--count-up-to") {
            options.countUpTo = value.toLongLong(&ok);
        } else if (name == u"--memory-at") {
            options.memoryAt = value.toLongLong(&ok);
        } else if (name == u"--work") {
            options.work = value;
        } else if (name == u"--share") {
            options.share = value;
        } else if (name == u"--share-files") {
            options.shareFiles = value.toLongLong(&ok);
            ok = ok && options.shareFiles > 0;
        } else if (name == u"--paths") {
            options.paths = value.split(u',');
            for (const QString& key : options.paths) {
                if (!pathKeys().contains(key))
                    usage(u"--paths takes keys among "_s + pathKeys().join(u','));
            }
        } else {
            usage(u"Unknown option "_s + name);
        }
        if (!ok || options.reps < 1)
            usage(u"Bad value for "_s + name);
    }
    return options;
}

struct Outcome {
    double ms = 0;
    QStringList result;
};

Outcome runSide(Side& side) {
    side.prepare();
    QElapsedTimer timer;
    timer.start();
    side.run();
    Outcome outcome{double(timer.nsecsElapsed()) / 1e6, {}};
    outcome.result = side.result();
    side.finish();
    return outcome;
}

QString firstDifference(const QStringList& pelbrook, const QStringList& other) {
    for (qsizetype i = 0; i < std::min(pelbrook.size(), other.size()); ++i) {
        if (pelbrook[i] != other[i])
            return u"row %1: \"%2\" against \"%3\""_s.arg(i).arg(pelbrook[i], other[i]);
    }
    return u"%1 rows against %2"_s.arg(pelbrook.size()).arg(other.size());
}

// The offscreen platform says this for every window brought to the front: it says nothing about the runs.
QtMessageHandler g_nextHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message != u"This plugin does not support raise()")
        g_nextHandler(type, context, message);
}

// ---- children ----

int countChild(const QStringList& arguments) {
    // count PATH SIDE ROOT FILES MODE
    if (arguments.size() != 6)
        return 2;
    QTemporaryDir scratch;
    Context context(scratch.filePath(u"found"_s));
    const Share share = shareIn(arguments[3], arguments[4].toLongLong());
    const bool pelbrook = arguments[2] == u"pelbrook";
    // The set-up costs of a first run (fonts, pictures, time zone) are paid on the empty directory first.
    Path warmUp = makePath(arguments[1], context, emptied(share));
    runSide(pelbrook ? warmUp.pelbrook : warmUp.other);
    Path path = makePath(arguments[1], context, share);
    Side& side = pelbrook ? path.pelbrook : path.other;
    side.prepare();
    if (arguments[5] == u"measure")
        side.run();
    return 0;
}

qint64 statusKiB(const char* field) {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

int memoryChild(const QStringList& arguments) {
    // memory article|faq pelbrook|floor ROOT FILES
    if (arguments.size() != 5)
        return 2;
    const bool faq = arguments[1] == u"faq";
    const bool pelbrook = arguments[2] == u"pelbrook";
    const Share share = shareIn(arguments[3], arguments[4].toLongLong());
    WindowRuns windows;
    faq ? windows.openFaq(share.empty) : windows.openArticleList(share.empty);
    const qint64 baseline = statusKiB("VmRSS:");
    // From here the peak is counted afresh.
    QFile clear(u"/proc/self/clear_refs"_s);
    const bool cleared = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    QStringList rows;
    // The window on the files replaces the empty one.
    if (pelbrook)
        faq ? windows.openFaq(share.notices) : windows.openArticleList(share.notices);
    else
        rows = (faq ? questionFloor(share.notices) : articleFloor(share.notices, {})).value_or(QStringList());
    const qint64 peak = statusKiB("VmHWM:");
    std::printf("%lld %s\n", static_cast<long long>(peak - baseline), cleared ? "cleared" : "whole-run");
    return windows.problem().isEmpty() ? 0 : 1;
}

int shareChild(const QStringList& arguments) {
    // share pelbrook|floor DIRECTORY
    if (arguments.size() != 3)
        return 2;
    QElapsedTimer timer;
    qsizetype rows = 0;
    if (arguments[1] == u"pelbrook") {
        WindowRuns windows;
        timer.start();
        windows.openArticleList(arguments[2]);
        rows = windows.articleRows().size();
        if (!windows.problem().isEmpty())
            return 1;
    } else {
        timer.start();
        const std::optional<QStringList> listed = articleFloor(arguments[2], {});
        if (!listed)
            return 1;
        rows = listed->size();
    }
    std::printf("%lld %.3f\n", static_cast<long long>(rows), double(timer.nsecsElapsed()) / 1e6);
    return 0;
}

// ---- the run ----

QString callsText(const FileCalls& calls) {
    const auto n = [](double value) { return QString::number(value, 'f', value < 10 ? 2 : 1); };
    return n(calls.total()) + u" ("_s + n(calls.opens) + u" open, "_s + n(calls.stats) + u" stat, "_s +
           n(calls.reads) + u" read, "_s + n(calls.others) + u" other)"_s;
}

std::optional<FileCalls> countSide(const Path& path, bool pelbrook, const Share& share) {
    const Side& side = pelbrook ? path.pelbrook : path.other;
    std::optional<QMap<QString, qint64>> with;
    std::optional<QMap<QString, qint64>> without;
    if (side.command) {
        with = countSystemCalls(side.command(share), side.highestGoodExit);
        without = countSystemCalls(side.command(emptied(share)), side.highestGoodExit);
    } else {
        const QStringList child = {QCoreApplication::applicationFilePath(),
                                   u"--child"_s,
                                   u"count"_s,
                                   path.key,
                                   pelbrook ? u"pelbrook"_s : u"floor"_s,
                                   share.root,
                                   QString::number(share.files)};
        with = countSystemCalls(child + QStringList{u"measure"_s});
        without = countSystemCalls(child + QStringList{u"prepare"_s});
    }
    if (!with || !without)
        return std::nullopt;
    return callsPerFile(*with, *without, path.files);
}

QString memoryText(const QString& what, bool pelbrook, const Share& share) {
    const std::optional<QByteArray> output =
        processOutput({QCoreApplication::applicationFilePath(), u"--child"_s, u"memory"_s, what,
                       pelbrook ? u"pelbrook"_s : u"floor"_s, share.root, QString::number(share.files)});
    if (!output)
        return u"failed"_s;
    const QList<QByteArray> words = output->trimmed().split(' ');
    const double mib = words.first().toDouble() / 1024;
    return u"+"_s + QString::number(mib, 'f', 1) + u" MiB"_s +
           (words.value(1) == "cleared" ? QString() : u" (peak of the whole run)"_s);
}

struct Previous {
    qsizetype files = 0;
    double minMs = 0;
};

class Bench {
public:
    explicit Bench(const Options& options)
        : m_options(options) {}

    void measureSize(qsizetype files);
    void measureShare(const QString& folder, qsizetype files);
    // How the article list's time grew from each size to the next ten times as large.
    void addGrowth();
    const QList<Row>& rows() const { return m_rows; }
    bool faithful() const { return m_faithful; }

private:
    void measurePaths(Context& context, const Share& share);
    void countCalls(QList<Path>& paths, QList<Row*>& rows, const Share& share);
    void measureMemory(const Share& share);

    Options m_options;
    QList<Row> m_rows;
    QMap<QString, Previous> m_previous;
    bool m_faithful = true;
};

void Bench::measureSize(qsizetype files) {
    QDir().mkpath(m_options.work);
    QTemporaryDir root(m_options.work + u"/pelbrook-bench-XXXXXX"_s);
    if (!root.isValid())
        qFatal("cannot make a folder in %s", qPrintable(m_options.work));
    const Share share = shareIn(root.path(), files);
    say(u"Writing 2 x %1 files in %2"_s.arg(files).arg(root.path()));
    QElapsedTimer writing;
    writing.start();
    writeShare(share, QDateTime::currentDateTime());
    say(u"  written in %1"_s.arg(durationText(double(writing.elapsed()))));
    Context context(root.filePath(u"found"_s));
    measurePaths(context, share);
    if (files == m_options.memoryAt)
        measureMemory(share);
    say(u"  removing the corpora"_s);
}

QString requestsText(const QMap<QString, double>& perFile) {
    double total = 0;
    QStringList parts;
    for (auto it = perFile.begin(); it != perFile.end(); ++it) {
        total += it.value();
        if (it.value() >= 0.005)
            parts.append(QString::number(it.value(), 'f', 2) + u' ' + it.key());
    }
    return QString::number(total, 'f', 2) + u" ("_s + parts.join(u", "_s) + u')';
}

// Lists the articles of a directory through the share in a child of its own, as a workstation opening
// the list; the rows and milliseconds it reports, nullopt when it failed.
std::optional<std::pair<qsizetype, double>> listThroughShare(bool pelbrook, const QString& directory) {
    const std::optional<QByteArray> output =
        processOutput({QCoreApplication::applicationFilePath(), u"--child"_s, u"share"_s,
                       pelbrook ? u"pelbrook"_s : u"floor"_s, directory});
    if (!output)
        return std::nullopt;
    const QList<QByteArray> words = output->trimmed().split(' ');
    return std::pair<qsizetype, double>(words.value(0).toLongLong(), words.value(1).toDouble());
}

void Bench::addGrowth() {
    const QString caption = u"article list opening (every file in period)"_s;
    QMap<qsizetype, const Row*> bySize;
    for (const Row& row : m_rows) {
        if (row.path == caption && !row.pelbrook.ms.isEmpty() && !row.other.ms.isEmpty())
            bySize.insert(row.files, &row);
    }
    QList<Row> growth;
    for (auto it = bySize.begin(); it != bySize.end(); ++it) {
        const Row* larger = bySize.value(it.key() * 10);
        if (!larger)
            continue;
        const auto times = [](const Timing& small, const Timing& large) {
            return QString::number(large.median() / small.median(), 'f', 2) + u"x (min "_s +
                   QString::number(large.min() / small.min(), 'f', 2) + u"x)"_s;
        };
        Row row;
        row.path = u"article list opening, growth to ten times the files (median over median)"_s;
        row.files = larger->files;
        row.peer = u"floor"_s;
        row.pelbrookText = times(it.value()->pelbrook, larger->pelbrook);
        row.otherText = times(it.value()->other, larger->other);
        row.ratioText = u"goal: at most 10.5x"_s;
        row.note = u"from "_s + countText(it.key()) + u" files"_s;
        growth.append(row);
    }
    m_rows += growth;
}

void Bench::measureShare(const QString& folder, qsizetype files) {
    Row row;
    row.path = u"article list opening through the SMB share (Samba, smbnetfs): requests per listed article"_s;
    row.files = files;
    row.peer = u"floor, through the same mount"_s;
    row.ratioText = u"goal: the listing + at most 2 per article"_s;
    const TestShare share = testShareIn(folder);
    if (!share.unavailable.isEmpty()) {
        row.pelbrookText = u"not measured"_s;
        row.note = u"no share: "_s + share.unavailable;
        m_rows.append(row);
        return;
    }
    say(u"Writing 2 x %1 files on the share's disk"_s.arg(files));
    QTemporaryDir root(share.serverDisk + u"/pelbrook-bench-XXXXXX"_s);
    ::chmod(QFile::encodeName(root.path()).constData(), 0755);
    const QString name = QFileInfo(root.path()).fileName();
    const QDateTime now = QDateTime::currentDateTime();
    // A directory of its own for each side, so that neither finds what the other left in the caches.
    for (const QString& directory : {u"/pelbrook"_s, u"/floor"_s, u"/empty"_s}) {
        QDir().mkpath(root.path() + directory);
        if (directory != u"/empty")
            writeCorpus(root.path() + directory, files, NameCase::Upper, now);
    }
    const QString mounted = share.mount + u'/' + name;
    QStringList notes;
    for (const bool pelbrook : {true, false}) {
        const QString side = pelbrook ? u"pelbrook"_s : u"floor"_s;
        say(u"  the article list through the share: "_s + side);
        std::optional<std::pair<qsizetype, double>> listed;
        const auto list = [&](const QString& directory) {
            return [&listed, pelbrook, directory] {
                listed = listThroughShare(pelbrook, directory);
                return listed.has_value();
            };
        };
        // The first look logs in and connects: not counted.
        listThroughShare(pelbrook, mounted + u"/empty"_s);
        const auto empty = requestsDuring(share, list(mounted + u"/empty"_s));
        const auto first = requestsDuring(share, list(mounted + u'/' + side));
        const double firstMs = listed ? listed->second : 0;
        const qsizetype rows = listed ? listed->first : 0;
        const auto again = requestsDuring(share, list(mounted + u'/' + side));
        const double againMs = listed ? listed->second : 0;
        if (!empty || !first || !again || rows != files) {
            (pelbrook ? row.pelbrookText : row.otherText) = u"failed"_s;
            notes.append(side + u": the listing through the share failed or listed %1 rows"_s.arg(rows));
            continue;
        }
        (pelbrook ? row.pelbrook : row.other).ms = {firstMs, againMs};
        (pelbrook ? row.pelbrookText : row.otherText) =
            u"first "_s + durationText(firstMs) + u", again "_s + durationText(againMs);
        (pelbrook ? row.pelbrookCalls : row.otherCalls) =
            u"first "_s + requestsText(requestsPerFile(*first, *empty, files)) + u"; again "_s +
            requestsText(requestsPerFile(*again, *empty, files));
    }
    row.note = notes.join(u"; "_s);
    m_rows.append(row);
    say(u"  removing the share's corpora"_s);
}

void Bench::measurePaths(Context& context, const Share& share) {
    struct Live {
        Path path;
        qsizetype row;
        double spent = 0;
    };
    QList<Live> live;
    for (const QString& key : pathKeys()) {
        if (!m_options.paths.isEmpty() && !m_options.paths.contains(key))
            continue;
        Path path = makePath(key, context, share);
        Row row;
        row.path = path.caption;
        row.files = path.files;
        row.peer = path.peer;
        const Previous previous = m_previous.value(key);
        const double growth = double(share.files) / double(std::max<qsizetype>(1, previous.files));
        if (previous.files > 0 && previous.minMs * growth > m_options.budgetMs) {
            row.note = u"not run: %1 at %2 files already"_s.arg(durationText(previous.minMs),
                                                                countText(previous.files));
            m_rows.append(row);
            continue;
        }
        m_rows.append(row);
        live.append({std::move(path), m_rows.size() - 1});
    }

    // A first round, not counted unless it is slow, that also checks both sides did the same work.
    for (Live& entry : live) {
        say(u"  %1 at %2 files"_s.arg(entry.path.key).arg(share.files));
        Row& row = m_rows[entry.row];
        const Outcome pelbrook = runSide(entry.path.pelbrook);
        const Outcome other = runSide(entry.path.other);
        entry.spent = pelbrook.ms + other.ms;
        if (pelbrook.ms > m_options.budgetMs / 5) {
            row.pelbrook.ms.append(pelbrook.ms);
            row.other.ms.append(other.ms);
        }
        if (pelbrook.result != other.result) {
            m_faithful = false;
            row.note = u"**differs from its floor**: "_s + firstDifference(pelbrook.result, other.result);
            say(u"    %1 differs from its floor: %2"_s.arg(entry.path.key, row.note));
        }
    }
    for (int rep = 0; rep < m_options.reps; ++rep) {
        for (Live& entry : live) {
            Row& row = m_rows[entry.row];
            if (entry.spent >= m_options.budgetMs && !row.pelbrook.ms.isEmpty())
                continue;
            // Each side goes first every other round, so neither gains from what the other warmed.
            const bool otherFirst = rep % 2 == 1;
            const Outcome first = runSide(otherFirst ? entry.path.other : entry.path.pelbrook);
            const Outcome second = runSide(otherFirst ? entry.path.pelbrook : entry.path.other);
            row.pelbrook.ms.append(otherFirst ? second.ms : first.ms);
            row.other.ms.append(otherFirst ? first.ms : second.ms);
            entry.spent += first.ms + second.ms;
        }
    }
    const QString problem = context.problem.isEmpty() ? context.windows.problem() : context.problem;
    if (!problem.isEmpty()) {
        m_faithful = false;
        say(u"  problem: "_s + problem);
    }
    context.windows.closeAll();

    QList<Path> paths;
    QList<Row*> rows;
    for (Live& entry : live) {
        m_previous[entry.path.key] = {share.files, m_rows[entry.row].pelbrook.min()};
        paths.append(std::move(entry.path));
        rows.append(&m_rows[entry.row]);
    }
    if (share.files <= m_options.countUpTo)
        countCalls(paths, rows, share);
}

void Bench::countCalls(QList<Path>& paths, QList<Row*>& rows, const Share& share) {
    if (!straceAvailable()) {
        say(u"  strace is missing: no calls counted"_s);
        return;
    }
    for (qsizetype i = 0; i < paths.size(); ++i) {
        Row& row = *rows[i];
        if (row.pelbrook.median() > m_options.countLimitMs) {
            row.pelbrookCalls = u"not counted: too slow to trace"_s;
            continue;
        }
        say(u"  counting the calls of %1 at %2 files"_s.arg(paths[i].key).arg(share.files));
        for (const bool pelbrook : {true, false}) {
            const std::optional<FileCalls> calls = countSide(paths[i], pelbrook, share);
            (pelbrook ? row.pelbrookCalls : row.otherCalls) = calls ? callsText(*calls) : u"failed"_s;
        }
    }
}

void Bench::measureMemory(const Share& share) {
    for (const QString& what : {u"article"_s, u"faq"_s}) {
        say(u"  peak memory of the %1 list at %2 files"_s.arg(what).arg(share.files));
        Row row;
        row.path = u"peak memory, rows open: "_s + (what == u"faq" ? u"FAQ"_s : u"article list"_s);
        row.files = share.files;
        row.peer = u"the floor holding the same rows"_s;
        row.pelbrookText = memoryText(what, true, share) + u" over the empty window"_s;
        row.otherText = memoryText(what, false, share);
        row.ratioText = u"goal: within 25 MiB"_s;
        m_rows.append(row);
    }
}

QString cpuName() {
    QFile info(u"/proc/cpuinfo"_s);
    if (info.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("model name"))
                return QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
        }
    }
    return u"unknown processor"_s;
}

QString fileSystemName(const QString& directory) {
    struct statfs info {};
    if (::statfs(QFile::encodeName(directory).constData(), &info) != 0)
        return u"unknown"_s;
    static const QMap<long, QString> names = {{0xEF53, u"ext4"_s},        {0x01021994, u"tmpfs"_s},
                                              {0x794C7630, u"overlay"_s}, {0x58465342, u"xfs"_s},
                                              {0x9123683E, u"btrfs"_s},   {0x6969, u"nfs"_s},
                                              {0xFF534D42, u"cifs"_s},    {0xFE534D42, u"smb2"_s}};
    return names.value(long(info.f_type), u"type 0x"_s + QString::number(long(info.f_type), 16));
}

QString environmentText(const char* name) {
    const QByteArray value = qgetenv(name);
    return QString::fromLatin1(name) + u'=' + (value.isNull() ? u"(unset)"_s : QString::fromLocal8Bit(value));
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_nextHandler = qInstallMessageHandler(quietHandler);
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.value(1) == u"--child") {
        const QStringList child = arguments.mid(2);
        if (child.value(0) == u"count")
            return countChild(child);
        if (child.value(0) == u"memory")
            return memoryChild(child);
        if (child.value(0) == u"share")
            return shareChild(child);
        return 2;
    }
    const Options options = parseOptions(arguments);

    QElapsedTimer whole;
    whole.start();
    Bench bench(options);
    for (const qsizetype files : options.sizes)
        bench.measureSize(files);
    bench.addGrowth();
    if (!options.share.isEmpty())
        bench.measureShare(options.share, options.shareFiles);

    QTextStream out(stdout);
    out << u"Measured %1 on %2 (%3 cores), Qt %4, corpora on %5; %6, %7, %8; %9 repetitions.\n\n"_s
               .arg(QDateTime::currentDateTime().toString(u"yyyy-MM-dd"_s), cpuName())
               .arg(std::thread::hardware_concurrency())
               .arg(QString::fromLatin1(qVersion()), fileSystemName(options.work),
                    environmentText("QT_QPA_PLATFORM"), environmentText("LANG"), environmentText("TZ"))
               .arg(options.reps);
    out << tableText(bench.rows());
    out << u"\nTimes are min / median over the runs after one uncounted warm-up round, each side going first "
           u"every other round; a path stops repeating after %1 s, and is not run at a size where its last "
           u"time says it would take longer. The ratio is median over median.\n"_s.arg(options.budgetMs /
                                                                                       1000);
    if (options.countUpTo > 0)
        out << u"Calls per listed file: `strace -f -c` over the path on the corpus less the same set-up "
               u"without it (a program: on the empty directory), over the files listed, at up to %1 files; "
               u"open = open/openat, stat = stat/lstat/fstat/newfstatat/statx/access/readlink, "
               u"read = read/pread, other = getdents/close/lseek/fcntl.\n"_s.arg(
                   countText(options.countUpTo));
    if (!options.share.isEmpty())
        out << u"Requests per listed article: the SMB2 requests that Samba itself counted (smbd profiling "
               u"level "
               u"= count, read with smbstatus --profile) while a child process listed the articles through "
               u"the "
               u"share's smbnetfs mount, less those of the same child on an empty directory, over the files; "
               u"\"first\" is the first opening of the directory, \"again\" the next one with the client's "
               u"caches "
               u"warm, and the times are those two openings.\n"_s;
    out << u"Whole run: %1.\n"_s.arg(durationText(double(whole.elapsed())));
    out.flush();
    if (!bench.faithful()) {
        say(u"Pelbrook and a floor did not do the same work, or a run failed: see the notes."_s);
        return 1;
    }
    return 0;
}
