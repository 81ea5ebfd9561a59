#pragma once

// Runs the test writers (pbk_feedback_writer), workstations appending feedback to one shared file, and
// checks what they left in it.

#include "support/ChildProcess.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace pbk::test {

// Reads the feedback records the writers left and checks that each is whole and that each writer's
// records came in its order; the empty text when they are, else what is wrong. With updates given, an
// administrator's update between the records (a blank line and an "Updated by " stamp) is allowed and
// counted there; without it, it is a fault like any other.
inline QString checkRecords(const QByteArray& bytes, int writers, int recordsEach, int* updates = nullptr) {
    using namespace Qt::StringLiterals;
    if (!bytes.endsWith("\r\n"))
        return u"the file does not end with CR LF"_s;
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();
    for (QByteArray& line : lines) {
        if (!line.endsWith('\r'))
            return u"a line ends in a bare LF: "_s + QString::fromLatin1(line.left(60));
        line.chop(1);
    }
    static const QRegularExpression stamp(
        u"^Feedback recorded at: \\d\\d-[A-Z][a-z][a-z]-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s);
    QList<int> next(writers, 1);
    int records = 0;
    for (qsizetype i = 0; i < lines.size(); i += 5) {
        while (updates && i + 1 < lines.size() && lines[i].isEmpty() &&
               lines[i + 1].startsWith("Updated by ")) {
            ++*updates;
            i += 2;
        }
        if (i == lines.size())
            break;
        const QString where = u"record at line %1: "_s.arg(i + 1);
        if (i + 5 > lines.size())
            return where + u"cut short"_s;
        if (!stamp.match(QString::fromLatin1(lines[i])).hasMatch())
            return where + u"bad stamp line"_s;
        const QByteArray signature = lines[i + 1];
        if (!signature.startsWith("Submitted by: Writer "))
            return where + u"bad name line"_s;
        const int id = signature.mid(21).toInt();
        if (id < 0 || id >= writers)
            return where + u"unknown writer"_s;
        const int n = next[id]++;
        const QByteArray padding = n % 10 == 0 ? QByteArray(20000, 'x') : QByteArray();
        if (lines[i + 2] != "Record " + QByteArray::number(n) + " of writer " + QByteArray::number(id) ||
            lines[i + 3] !=
                "second line " + QByteArray::number(n) + '/' + QByteArray::number(id) + ' ' + padding ||
            lines[i + 4] != QByteArray(37, '-'))
            return where + u"not record %1 of writer %2, or not whole"_s.arg(n).arg(id);
        ++records;
    }
    if (records != writers * recordsEach)
        return u"%1 records instead of %2"_s.arg(records).arg(writers * recordsEach);
    for (int id = 0; id < writers; ++id) {
        if (next[id] != recordsEach + 1)
            return u"writer %1 left %2 records"_s.arg(id).arg(next[id] - 1);
    }
    return QString();
}

// The records whole in the file, as "ID/N", wherever they are (between torn ones too).
inline QSet<QString> wholeRecords(const QByteArray& bytes) {
    using namespace Qt::StringLiterals;
    static const QRegularExpression stamp(
        u"^Feedback recorded at: \\d\\d-[A-Z][a-z][a-z]-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s);
    const QList<QByteArray> lines = bytes.split('\n');
    QSet<QString> found;
    for (qsizetype i = 0; i + 5 < lines.size(); ++i) {
        if (!stamp.match(QString::fromLatin1(lines[i].chopped(lines[i].endsWith('\r') ? 1 : 0))).hasMatch())
            continue;
        const QByteArray signature = lines[i + 1];
        if (!signature.startsWith("Submitted by: Writer ") || !signature.endsWith('\r'))
            continue;
        const QByteArray id = signature.mid(21).chopped(1);
        const QByteArray record = lines[i + 2];
        const QRegularExpressionMatch numbered =
            QRegularExpression(u"^Record (\\d+) of writer (\\d+)\\r$"_s).match(QString::fromLatin1(record));
        if (!numbered.hasMatch() || numbered.captured(2).toLatin1() != id)
            continue;
        const QByteArray n = numbered.captured(1).toLatin1();
        const QByteArray padding = n.toInt() % 10 == 0 ? QByteArray(20000, 'x') : QByteArray();
        if (lines[i + 3] == "second line " + n + '/' + id + ' ' + padding + '\r' &&
            lines[i + 4] == QByteArray(37, '-') + '\r')
            found.insert(QString::fromLatin1(id + '/' + n));
    }
    return found;
}

// What writers started with --report said after each record ("recorded N MS", "refused N MS"), held
// against the records whole in the file.
struct WriterReports {
    int recorded = 0;
    int refused = 0;
    int other = 0; // lines that say neither
    qint64 longestMs = 0;
    QStringList missing; // "ID/N" reported recorded, not whole in the file

    // Adds what writer id printed; a line cut short by a kill (fewer than two words) is passed over.
    void add(int id, const QByteArray& output, const QSet<QString>& whole) {
        using namespace Qt::StringLiterals;
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() < 2)
                continue;
            longestMs = std::max(longestMs, fields.last().toLongLong());
            if (fields[0] == "refused") {
                ++refused;
            } else if (fields[0] == "recorded") {
                ++recorded;
                const QString record = u"%1/%2"_s.arg(id).arg(QString::fromLatin1(fields[1]));
                if (!whole.contains(record))
                    missing.append(record);
            } else {
                ++other;
            }
        }
    }
};

// What the test updater (pbk_article_updater) prints when its input ends: how many of its updates wrote,
// found the file changed since they read it, and found it kept locked. Nothing when it printed anything
// else.
struct UpdaterCounts {
    int written = 0;
    int changed = 0;
    int refused = 0;
};
inline std::optional<UpdaterCounts> updaterCounts(const QByteArray& output) {
    using namespace Qt::StringLiterals;
    static const QRegularExpression line(u"^written (\\d+) changed (\\d+) refused (\\d+)\\n$"_s);
    const QRegularExpressionMatch counts = line.match(QString::fromLatin1(output));
    if (!counts.hasMatch())
        return std::nullopt;
    return UpdaterCounts{counts.captured(1).toInt(), counts.captured(2).toInt(), counts.captured(3).toInt()};
}

// Runs that many writers at once, each appending recordsEach records to file, and waits for them all; the
// empty text when every one recorded all of its records, else which one did not.
// As nobody, they run as that user (see ChildProcess.h); with an environment given, in that one.
inline QString runWriters(const QString& program, const QString& file, int writers, int recordsEach,
                          bool asNobody = false, const QProcessEnvironment& environment = {}) {
    using namespace Qt::StringLiterals;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int id = 0; id < writers; ++id) {
        processes.push_back(std::make_unique<QProcess>());
        if (asNobody)
            runAsNobody(*processes.back());
        if (!environment.isEmpty())
            processes.back()->setProcessEnvironment(environment);
        processes.back()->start(program, {file, QString::number(id), QString::number(recordsEach)});
    }
    QString failed;
    for (std::size_t id = 0; id < processes.size(); ++id) {
        QProcess& process = *processes[id];
        if ((!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
             process.exitCode() != 0) &&
            failed.isEmpty())
            failed =
                u"writer %1 failed: %2"_s.arg(id).arg(QString::fromLocal8Bit(process.readAllStandardError()));
    }
    return failed;
}

} // namespace pbk::test
