#pragma once

// The paths the benchmark measures, each a Pelbrook side and its floor or peer side, built for one share.

#include "bench/Share.h"
#include "bench/WindowRuns.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace pbk::bench {

// What the sides share while one size is measured.
struct Context {
    // The two start-up programs stand beside the benchmark; grep writes into scratch.
    explicit Context(const QString& scratchFile);

    WindowRuns windows;
    QString startupProgram;
    QString minimalProgram;
    // Where grep writes the names it finds.
    QString scratch;
    // What the last in-process floor produced, and the rows the title scan reads.
    QStringList rows;
    QStringList questionRows;
    QString questionRowsOf;
    // The period, by directory, that leaves kRecentArticles of its articles within it.
    QHash<QString, double> recentPeriods;
    // A program that failed; the empty text while none has.
    QString problem;
};

struct Side {
    std::function<void()> prepare = [] {};
    // The part that is timed.
    std::function<void()> run;
    // What the user would see: the rows of a list in order, or the sorted names of the files a search kept.
    std::function<QStringList()> result = [] { return QStringList(); };
    std::function<void()> finish = [] {};
    // How the window answered in the last run (a window side only); unset for one that measures none.
    std::function<Response()> response;
    // For a side that is a program of its own: its command line on a share; it is counted under strace as it
    // is. An in-process side is counted by running the benchmark as a child that does only that side.
    std::function<QStringList(const Share&)> command;
    int highestGoodExit = 0;
};

struct Path {
    QString key;
    QString caption;
    QString peer;
    qsizetype files = 0; // the files it lists
    Side pelbrook;
    Side other;
    // What the table of the windows' answers says of this path.
    QString responseNote = {};
};

// The articles within the period of the opening that lists only a few.
inline constexpr qsizetype kRecentArticles = 20;

// Every path, in the order of the table.
QStringList pathKeys();

Path makePath(const QString& key, Context& context, const Share& share);

} // namespace pbk::bench
