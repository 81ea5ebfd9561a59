#pragma once

#include "platform/ReplaceFile.h"
#include "platform/TextDocument.h"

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

// What the administrator is told about updates that were cut off part-way (the program killed, the
// machine stopped) and found afterwards: one line each, in one message, each file named by its path, or
// as shownAs where that is given (the window's own name for the one file it updates).
QString interruptedUpdatesMessage(const QList<InterruptedUpdate>& updates,
                                  const QString& shownAs = QString());

struct UpdateOutcome {
    ReplaceOutcome replace;             // what became of the file (replace.replaced(): it was rewritten)
    std::optional<TextDocument> reread; // the rewritten file as read back; nullopt when it cannot be
};

// Rewrites the article with the edited text and an update stamp, in the encoding it was read in, unless
// it changed since it was read (loaded: its identity then, nullopt when there was no file): see
// replaceTextFile(), which takes the point just before it writes. Then reads it back.
UpdateOutcome updateArticle(const NativePath& path, const QString& displayText, const QString& fullName,
                            const QDateTime& now, TextEncoding encoding,
                            const std::optional<FileIdentity>& loaded,
                            std::chrono::milliseconds wait = SharedLock::kDefaultWait,
                            AbandonPoint* point = nullptr);

} // namespace pbk
