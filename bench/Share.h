#pragma once

// The folder one size of the benchmark works in: a Notice Board with upper-case names, a question
// directory with lower-case names, an empty directory, and the program directories whose pbk.ini point
// at them (for the start-up) or at the empty one.

#include <QDateTime>
#include <QString>

namespace pbk::bench {

struct Share {
    QString root;
    QString notices;   // "FAQ00042.TXT"
    QString questions; // "faq00042.txt"
    QString empty;
    QString program;
    qsizetype files = 0; // in each of notices and questions
    // Beside them: a Today's News file and an article of `files` lines each, and a feedback file holding
    // `files` records.
    QString news;
    QString article;
    QString feedback;
};

// Where everything lies below root; nothing is written.
Share shareIn(const QString& root, qsizetype files);

// The same share with every directory the empty one: the set-up of a path without its files.
Share emptied(const Share& share);

// Writes the corpora, the start-up's files and both pbk.ini.
void writeShare(const Share& share, const QDateTime& now);

} // namespace pbk::bench
