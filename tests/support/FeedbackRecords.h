#pragma once

// What the feedback writers (tests/feedback_writer.cpp) leave in a shared feedback file, checked record by
// record.

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

namespace pbk::test {

// Reads the feedback records that the writers left and checks that each is whole and that each writer's
// records came in its order; the empty text when they are, else what is wrong.
inline QString checkFeedbackRecords(const QByteArray& bytes, int writers, int recordsEach) {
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
    if (lines.size() != writers * recordsEach * 5)
        return u"%1 lines instead of %2"_s.arg(lines.size()).arg(writers * recordsEach * 5);
    static const QRegularExpression stamp(
        u"^Feedback recorded at: \\d\\d-[A-Z][a-z][a-z]-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s);
    QList<int> next(writers, 1);
    for (qsizetype i = 0; i < lines.size(); i += 5) {
        const QString where = u"record at line %1: "_s.arg(i + 1);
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
    }
    for (int id = 0; id < writers; ++id) {
        if (next[id] != recordsEach + 1)
            return u"writer %1 left %2 records"_s.arg(id).arg(next[id] - 1);
    }
    return QString();
}

} // namespace pbk::test
