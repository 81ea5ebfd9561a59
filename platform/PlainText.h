#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace pbk {

// Only the space counts as a blank; a tab is an ordinary character.
QString trimBlanks(QStringView text, bool leading = true, bool trailing = true);

// Every line followed by CR LF, as text built for display or for a file ends its lines.
QString joinLines(const QStringList& lines);

// A text box lays out each of its lines whole, at some 40 bytes a character: a line of megabytes would
// take hundreds of megabytes. The longest line a text box is given, in characters; far longer than any
// line anyone reads.
constexpr qsizetype kLongestBoxLine = qsizetype(64) * 1024;

// Breaks every line longer than kLongestBoxLine into lines of that length (never between the two halves
// of a character beyond the basic plane), as a box that wraps would show them; true when it broke any.
bool breakLongLines(QStringList& lines);

// Qt's text widgets hold line ends as LF alone: withLineFeeds turns CR LF text into that form, and
// withCrLf turns a widget's text (LF, CR, CR LF, or the paragraph and line separators of its raw text)
// back into CR LF line ends.
QString withLineFeeds(QStringView crLfText);
QString withCrLf(QStringView widgetText);

} // namespace pbk
