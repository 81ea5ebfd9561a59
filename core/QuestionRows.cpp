#include "core/QuestionRows.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace pbk {

namespace {

// A name that the path join would not keep inside the question directory, or that the system would cut
// short (a NUL ends a file name there).
bool staysInDirectory(const QString& name) {
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(u'\0')) && name != u"."_s &&
           name != u".."_s;
}

} // namespace

QString questionRow(const QString& firstLine, const QString& fileName) {
    return firstLine.trimmed() + u" ("_s + fileName.chopped(std::min<qsizetype>(4, fileName.size())) + u')';
}

std::optional<QString> questionFileName(const QString& row, int fromEnd) {
    const qsizetype start = std::max<qsizetype>(0, row.size() - fromEnd - 1);
    const qsizetype open = row.indexOf(u'(', start);
    if (open < 0)
        return std::nullopt;
    // A "(" that is itself the last character leaves nothing between it and the end.
    const QString name = row.mid(open + 1, std::max<qsizetype>(0, row.size() - open - 2)) + u".TXT"_s;
    if (!staysInDirectory(name))
        return std::nullopt;
    return name;
}

std::optional<QStringList> listQuestions(const QString& directory) {
    const std::optional<QStringList> names = listTextFiles(directory);
    if (!names)
        return std::nullopt;
    QStringList rows;
    rows.reserve(names->size());
    for (const QString& name : *names)
        rows.append(questionRow(readFirstLine(joinPath(directory, name)), name));
    return rows;
}

QuestionOrder::QuestionOrder() {
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

bool QuestionOrder::operator()(const QString& left, const QString& right) const {
    if (const int order = m_collator.compare(left, right); order != 0)
        return order < 0;
    if (const int order = left.compare(right, Qt::CaseInsensitive); order != 0)
        return order < 0;
    return left < right;
}

void sortQuestionRows(QStringList& rows) {
    const QuestionOrder order;
    std::sort(rows.begin(), rows.end(), std::cref(order));
}

QStringList rowsMatchingTitle(const QStringList& rows, const QString& text) {
    QStringList kept;
    for (const QString& row : rows) {
        if (row.contains(text, Qt::CaseInsensitive))
            kept.append(row);
    }
    return kept;
}

QStringList rowsMatchingFullText(const QStringList& rows, const QString& faqDirectory, const QString& text) {
    QStringList kept;
    for (const QString& row : rows) {
        const std::optional<QString> name = questionFileName(row, kFullTextReadBack);
        if (name && fileHoldsText(joinPath(faqDirectory, *name), text))
            kept.append(row);
    }
    return kept;
}

bool fileHoldsText(const QString& path, const QString& text) {
    LineReader reader(path);
    QString line;
    while (reader.readLine(line)) {
        if (line.contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace pbk
