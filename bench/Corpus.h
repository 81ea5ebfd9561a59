#pragma once

// The shares the benchmark reads: article files as the support staff write them, made up in a temporary
// folder. Every file is a title line of 20 to 80 characters (some with blanks at either end or accented
// letters) and a body of 1 to 5 KB, lines ending in CR LF, dated at random over the last 400 days.

#include <QDateTime>
#include <QString>

namespace pbk::bench {

// A word in the bodies of 1% of the files (in mixed letter case), one in none, and one in some titles.
inline constexpr char kRareWord[] = "tachograph";
inline constexpr char kAbsentWord[] = "xylophone";
inline constexpr char kTitleWord[] = "printer";

enum class NameCase { Upper, Lower };

// Writes `files` articles into the existing directory: "FAQ00042.TXT" or "faq00042.txt". Beside them stand
// entries that no list shows: a subdirectory named like an article, a hidden article, a document that is
// not one. The same count and name case always give the same files and, relative to now, the same dates.
// Returns how many files hold kRareWord.
qsizetype writeCorpus(const QString& directory, qsizetype files, NameCase names, const QDateTime& now);

// The file name writeCorpus gives the article at index.
QString corpusFileName(qsizetype index, qsizetype files, NameCase names);

} // namespace pbk::bench
