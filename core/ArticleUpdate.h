#pragma once

#include "platform/TextFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace pbk {

// The article text window's text: the path line, then every line of the file, each ending with CR LF.
QString articleDisplayText(const QString& path, const QStringList& lines);

// The line an update adds: "Updated by NAME: dd-mmm-yy hh:mm".
QString updateStamp(const QString& fullName, const QDateTime& now);

// The rewritten file: the display text (CR LF line ends) after its first line feed, all of it when it has
// none, then CR LF, the update stamp and CR LF. An unchanged text gives the old file, one blank line and
// the stamp.
QString rewrittenArticle(const QString& displayText, const QString& fullName, const QDateTime& now);

struct UpdateOutcome {
    bool written = false;               // false: the old file is untouched
    std::optional<TextDocument> reread; // the rewritten file as read back; nullopt when it cannot be
};

// Replaces the article safely (see replaceTextFile) with the rewritten text in the given encoding, then
// reads it back.
UpdateOutcome updateArticle(const NativePath& path, const QString& displayText, const QString& fullName,
                            const QDateTime& now, TextEncoding encoding);

} // namespace pbk
