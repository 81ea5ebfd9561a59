#pragma once

#include "platform/Paths.h"

#include <QCollator>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringMatcher>

#include <optional>

namespace pbk {

// A question row: the title (the file's first line without its outer blanks), " (", the file name without
// its last four characters (the ".TXT"), ")". "How do I map a drive? (FAQ12)".
QString questionRow(const QString& firstLine, const QString& fileName);

// A row of the list and the file it was built from, exactly as the listing named it. Display, print and
// the full-text search open the file by this name, never by reading the row text back, so a long name
// ("network-printers.txt") or a title holding parentheses ("Printers (HP)") opens the right file.
struct QuestionRow {
    QString text;
    QString fileName;
    friend bool operator==(const QuestionRow&, const QuestionRow&) = default;
};

// One row per ".txt" file of the directory, in the order the directory lists them; nullopt when the
// directory cannot be listed. A file that is empty or cannot be read lists with an empty title.
std::optional<QList<QuestionRow>> listQuestions(const QString& directory);

// The order of the question list: alphabetical with letter case ignored, beyond that the user's locale
// order; rows that still compare equal go by their exact text, so the order is always the same.
class QuestionOrder {
public:
    QuestionOrder();
    bool operator()(const QString& left, const QString& right) const;

private:
    QCollator m_collator;
};

void sortQuestionRows(QList<QuestionRow>& rows);

// The rows, in their order, whose text holds the search text as the user typed it, letter case ignored
// (file name included).
QList<QuestionRow> rowsMatchingTitle(const QList<QuestionRow>& rows, const QString& text);

// The rows whose question file in faqDirectory holds the text in one of its lines, letter case ignored.
// A row whose file cannot be opened fails. The directory is looked up once; each file is read only up to
// its first matching line.
QList<QuestionRow> rowsMatchingFullText(const QList<QuestionRow>& rows, const QString& faqDirectory,
                                        const QString& text);

// True when one line of the file holds the text the matcher looks for; reading stops at that line.
bool fileHoldsText(const NativePath& path, const QStringMatcher& matcher);

} // namespace pbk
