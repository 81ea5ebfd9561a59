#pragma once

#include "platform/Paths.h"
#include "platform/SharedLock.h"
#include "platform/StateFolder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <sys/stat.h>

namespace pbk {

// What an update of a shared file keeps in the administrator's own state folder, so that an update cut
// off at any moment (the program killed, the machine stopped) is put right at the next start, or before
// the next update of the same file, whichever comes first. It is a rollback journal, as SQLite keeps one:
//  - the note "KEY-PID.update", written before the lock is taken, names the file, this machine and
//    process, and the temporary file a rename would write beside it (so that what a cut-off rename left
//    there is found and removed, and the lock a dead update left is cleared);
//  - the undo file "KEY-PID.undo", written and synced before the first old byte of a file written in
//    place is overwritten, holds the old text with the file's identity (device and inode as seen, path,
//    length and digest) and the new text's length and digest; it goes once the new text is synced.
// KEY is a digest of the file's path, so the journals of one file are found without reading others.
// Only journals of this machine whose process is gone are put right: a live update keeps its own.
class UpdateJournal {
public:
    // Writes the note for an update of path. isOpen() is false when the state folder cannot be had.
    explicit UpdateJournal(const NativePath& path);
    // Removes what is left of this update's journal: the note, and the undo file when it is still there.
    ~UpdateJournal();
    UpdateJournal(const UpdateJournal&) = delete;
    UpdateJournal& operator=(const UpdateJournal&) = delete;

    bool isOpen() const { return !m_folder.isEmpty(); }
    int error() const { return m_error; }

    // The hidden file beside the article that a rename writes first: ".NAME.XXXXXX", where the six letters
    // are this update's own; a name too long for that is shortened as a lock's name is (see
    // temporaryNameFor()).
    const QByteArray& temporaryPath() const { return m_temporary; }

    // Keeps the file's old text before it is written in place, synced to the disk with its folder: st is
    // the open file's status, old its text, bytes the new text. False (error set) when it cannot be kept:
    // the file must then not be touched.
    bool keepOldText(const struct stat& st, QByteArrayView old, QByteArrayView bytes, int& error);
    // The new text is synced: the old one is no longer needed.
    void dropOldText();

    // Puts right what updates of this same file, by processes of this machine that are gone, left behind,
    // while this update holds the file's lock and has it open as fd. True when an old text was put back.
    bool recoverLeftBehind(int fd);

private:
    NativePath m_path;
    QByteArray m_folder;
    QByteArray m_note;
    QByteArray m_undo;
    QByteArray m_temporary;
    int m_error = 0;
};

// The temporary name for a rename over the file `name` (one name, as the file system has it): ".NAME."
// and six letters, or, where that is longer than a name may be, what fits of the name and a digest of it
// (besideName()).
QByteArray temporaryNameFor(const QByteArray& name);

// Writes bytes as the open file's whole text: from its start, cut to length, synced. False with error.
bool overwriteWhole(int fd, QByteArrayView bytes, int& error);

// At the start of the program: every update cut off by a process of this machine that is gone is put
// right, each under the file's lock (waiting for it at most `wait`). The paths of the files whose
// earlier text was put back. Costs one look at the state folder when it holds no journal.
QStringList recoverInterruptedUpdates(std::chrono::milliseconds wait = SharedLock::kDefaultWait);

} // namespace pbk
