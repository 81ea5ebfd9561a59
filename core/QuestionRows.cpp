#include "core/QuestionRows.h"

#include "platform/FileSystem.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace pbk {

QString questionRow(const QString& firstLine, const QString& fileName) {
    return trimBlanks(firstLine) + u" ("_s + fileName.chopped(std::min<qsizetype>(4, fileName.size())) + u')';
}

std::optional<QList<QuestionRow>> listQuestions(const QString& directory) {
    const NativePath local = NativePath::fromConfigured(directory.isEmpty() ? u"/"_s : directory);
    const std::optional<QStringList> names = listTextFiles(local);
    if (!names)
        return std::nullopt;
    QList<QuestionRow> rows;
    rows.reserve(names->size());
    for (const QString& name : *names)
        rows.append({questionRow(readFirstLine(local.entry(name)), name), name});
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

void sortQuestionRows(QList<QuestionRow>& rows) {
    const QuestionOrder order;
    std::sort(rows.begin(), rows.end(), [&order](const QuestionRow& left, const QuestionRow& right) {
        if (left.text != right.text)
            return order(left.text, right.text);
        return left.fileName < right.fileName;
    });
}

QList<QuestionRow> rowsMatchingTitle(const QList<QuestionRow>& rows, const QString& text) {
    const QStringMatcher matcher(text, Qt::CaseInsensitive);
    QList<QuestionRow> kept;
    for (const QuestionRow& row : rows) {
        if (matcher.indexIn(row.text) >= 0)
            kept.append(row);
    }
    return kept;
}

QList<QuestionRow> rowsMatchingFullText(const QList<QuestionRow>& rows, const QString& faqDirectory,
                                        const QString& text) {
    const NativePath local = NativePath::fromConfigured(faqDirectory.isEmpty() ? u"/"_s : faqDirectory);
    const QStringMatcher matcher(text, Qt::CaseInsensitive);
    QList<QuestionRow> kept;
    for (const QuestionRow& row : rows) {
        if (fileHoldsText(local.entry(row.fileName), matcher))
            kept.append(row);
    }
    return kept;
}

bool fileHoldsText(const NativePath& path, const QStringMatcher& matcher) {
    LineReader reader(path);
    QString line;
    while (reader.readLine(line)) {
        if (matcher.indexIn(line) >= 0)
            return true;
    }
    return false;
}

} // namespace pbk
