#pragma once

#include "platform/AbandonPoint.h"
#include "platform/Paths.h"
#include "platform/SharedLock.h"

#include <QString>
#include <QStringView>

namespace pbk {

struct AppendOutcome {
    enum Result {
        Appended,
        CannotOpen,  // the file could not be opened (error tells why)
        Busy,        // another writer held the file past the wait
        WriteFailed, // the file did not take the whole text; nothing of it was left behind
        Unencodable, // the file's encoding cannot hold some letters (in missing); nothing was written
        Abandoned, // the caller stopped waiting before the first byte (see AbandonPoint); nothing was written
    };
    Result result = CannotOpen;
    QString error;   // the system's text, for CannotOpen and WriteFailed
    QString missing; // the letters the file cannot hold, for Unencodable

    bool appended() const { return result == Appended; }
};

// Appends text at the end of a shared file, creating it when missing (never through a symbolic link
// anyone could plant; see openForWriting()). Many workstations append to the same file: each append holds
// the file's SharedLock for its length, so writers that lock the same way never interleave, and waits
// for it at most `wait`. The text goes in as one piece, in the encoding the file is already in: a legacy
// Windows-1252 file that cannot hold some letter of the text is not written at all, rather than having
// letters silently changed. When a write fails part-way (disk full, drive lost) the file is cut back to
// its length before, but only while the lock holds others out, and never past bytes of another writer.
// With a point, the first byte is written only once the point is taken; one abandoned before the lock is
// taken is not even waited for. (A file that was missing may then be left made, and empty, as after a
// failed write.)
AppendOutcome appendText(const NativePath& path, QStringView text,
                         std::chrono::milliseconds wait = SharedLock::kDefaultWait,
                         AbandonPoint* point = nullptr);

} // namespace pbk
