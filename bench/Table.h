#pragma once

// The tables the benchmark prints, in Markdown so that they can stand in the README as they are: the times
// of each path beside its floor or peer, and how the windows answered meanwhile.

#include "bench/Response.h"

#include <QHash>
#include <QList>
#include <QString>

namespace pbk::bench {

// Several runs of one side of a path, in milliseconds.
struct Timing {
    QList<double> ms;

    double min() const;
    double median() const;
};

struct Row {
    QString path;
    qsizetype files = 0;
    QString peer;
    Timing pelbrook;
    Timing other;
    // Set instead of the timings for a row that measures something else (memory): its cells as they are.
    QString pelbrookText;
    QString otherText;
    QString ratioText;
    // File-system calls per listed file, once counted.
    QString pelbrookCalls;
    QString otherCalls;
    QString note;
    // How the window answered in each timed run, for a path that measures it.
    QList<Response> responses;
    QString responseNote;
};

// The goals of the windows' answers, in milliseconds: no block longer, the window on screen sooner; and
// the whole no slower than before, within what one run varies from the next.
inline constexpr double kLongestBlockGoalMs = 50;
inline constexpr double kOnScreenGoalMs = 100;
inline constexpr double kWholeAgainstBeforeGoal = 1.10;

// "10,000"; the empty text for none.
QString countText(qsizetype files);

// "771 ms", "7.81 s".
QString durationText(double ms);

QString tableText(const QList<Row>& rows);

// The key of a row's earlier whole time: its path and files.
QString beforeKey(const Row& row);

// The rows that measured how the windows answered, with the whole time each took before (by beforeKey(),
// from an earlier run) where known.
QString responseTableText(const QList<Row>& rows, const QHash<QString, double>& beforeMs);

} // namespace pbk::bench
