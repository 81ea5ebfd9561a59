#pragma once

#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <QCollator>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringMatcher>

#include <array>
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
// A row whose file cannot be opened fails. The directory is looked up once, and each file opened once
// relative to it.
QList<QuestionRow> rowsMatchingFullText(const QList<QuestionRow>& rows, const QString& faqDirectory,
                                        const QString& text);

// One text sought in many files, letter case ignored, each file decoded as it is shown; made once for a
// search. A file of up to a few MiB is read whole, in as few reads as its size allows, and searched at
// once: a text of plain ASCII in its bytes, any other in its UTF-8 text. A legacy or longer file, or a
// text holding a line end, is read line by line.
class FullTextSearch {
public:
    explicit FullTextSearch(const QString& text);

    // True when one line of the directory's file `name` holds the text; false also when the file cannot
    // be opened or read.
    bool foundIn(const Directory& directory, const QString& name) const;

private:
    bool foundInBytes(QByteArrayView bytes) const;

    QStringMatcher m_matcher;
    bool m_whole = false;
    // The text in lower case when it is plain ASCII, with the shifts of its search; empty otherwise.
    QByteArray m_folded;
    std::array<qsizetype, 256> m_skip{};
    // The characters a file must not hold for the text to be sought in its bytes.
    QList<QByteArray> m_unsafe;
};

} // namespace pbk
