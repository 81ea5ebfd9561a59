#pragma once

// The one table the benchmark prints, in Markdown so that it can stand in the README as it is.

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
};

// "10,000"; the empty text for none.
QString countText(qsizetype files);

// "771 ms", "7.81 s".
QString durationText(double ms);

QString tableText(const QList<Row>& rows);

} // namespace pbk::bench
