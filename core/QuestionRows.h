#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>

#include <optional>

namespace pbk {

// A question row: the title (the file's first line without its outer blanks), " (", the file name without
// its last four characters (the ".TXT"), ")". "How do I map a drive? (FAQ12)".
QString questionRow(const QString& firstLine, const QString& fileName);

// How far from the row's end the read-back starts looking for the "(": the "(" of an eight-character name
// stands nine characters before the end; the full-text search starts three characters further back.
constexpr int kDisplayReadBack = 9;
constexpr int kFullTextReadBack = 12;

// The file name read back from a row: the text between the first "(" at or after `fromEnd` characters
// before the row's end and the row's last character, followed by ".TXT". A title ending in a parenthesised
// word within that reach is read instead ("Printers (HP) (FAQ1)" reads "HP) (FAQ1.TXT" from 12 back);
// such a name simply names no file. nullopt when there is no "(", or when the name is not a plain name
// inside the question directory (it holds a "/" or "\", or is "." or ".."): a crafted title must never
// make the program open a file elsewhere.
std::optional<QString> questionFileName(const QString& row, int fromEnd);

// One row per ".txt" file of the directory, in the order the directory lists them; nullopt when the
// directory cannot be listed. A file that is empty or cannot be read lists with an empty title.
std::optional<QStringList> listQuestions(const QString& directory);

// The order of the question list: alphabetical with letter case ignored, beyond that the user's locale
// order; rows that still compare equal go by their exact text, so the order is always the same.
class QuestionOrder {
public:
    QuestionOrder();
    bool operator()(const QString& left, const QString& right) const;

private:
    QCollator m_collator;
};

void sortQuestionRows(QStringList& rows);

// The rows, in their order, that hold the text anywhere, letter case ignored (file name included).
QStringList rowsMatchingTitle(const QStringList& rows, const QString& text);

// The rows whose question file in faqDirectory holds the text in one of its lines, letter case ignored.
// A row that yields no file name, or whose file cannot be opened, fails. Each file is read only up to
// its first matching line.
QStringList rowsMatchingFullText(const QStringList& rows, const QString& faqDirectory, const QString& text);

// True when one line of the file holds the text, letter case ignored; reading stops at that line.
bool fileHoldsText(const QString& path, const QString& text);

} // namespace pbk
