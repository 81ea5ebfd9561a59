#pragma once

// Programs run whole: the start-up, its peer, grep, and this benchmark again as a child that does one
// thing under strace.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace pbk::bench {

// Runs the command to its end with standard output into outputFile (thrown away when empty) and standard
// error thrown away; false when it could not start or exited with more than highestGoodExit (grep says 1
// when it found nothing).
bool runProcess(const QStringList& command, const QString& outputFile = {}, int highestGoodExit = 0);

// The command's standard output; nullopt when it failed.
std::optional<QByteArray> processOutput(const QStringList& command);

bool straceAvailable();

// The system calls the command made, by name, counted by strace over all its threads and children;
// nullopt when the command failed.
std::optional<QMap<QString, qint64>> countSystemCalls(const QStringList& command, int highestGoodExit = 0);

// The file-system calls that one listed file costs: the difference of two counts over the file count.
struct FileCalls {
    double opens = 0;
    double stats = 0;
    double reads = 0;
    // Directory reads, closes and seeks.
    double others = 0;

    double total() const { return opens + stats + reads + others; }
};

FileCalls callsPerFile(const QMap<QString, qint64>& with, const QMap<QString, qint64>& without,
                       qsizetype files);

} // namespace pbk::bench
