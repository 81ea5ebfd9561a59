#include "platform/UpdateJournal.h"

#include "platform/Fd.h"
#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"

#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace pbk {

namespace {

const QByteArray kNoteSuffix = QByteArrayLiteral(".update");
const QByteArray kUndoSuffix = QByteArrayLiteral(".undo");
const QByteArray kNoteHeading = QByteArrayLiteral("pelbrook-update 1\n");
const QByteArray kUndoHeading = QByteArrayLiteral("pelbrook-undo 1\n");

QByteArray thisMachine() {
    return QSysInfo::machineHostName().toUtf8();
}

// The part of a journal's name that stands for the file: a digest of its path, short enough for any name.
QByteArray keyOf(const QByteArray& path) {
    return QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(32);
}

QByteArray stemFor(const QByteArray& path, pid_t pid) {
    return keyOf(path) + '-' + QByteArray::number(qint64(pid));
}

// What a journal file says: its fields, and for an undo file the old text after them.
struct JournalEntry {
    QByteArray path;
    QByteArray machine;
    qint64 pid = 0;
    QByteArray temporary;
    qint64 device = 0;
    qint64 inode = 0;
    FileIdentity old;
    FileIdentity fresh;
    QByteArray oldText;
};

QByteArray identityField(const FileIdentity& identity) {
    return QByteArray::number(identity.size) + ' ' + identity.digest.toHex();
}

QByteArray commonFields(const QByteArray& path, const QByteArray& temporary) {
    return "path " + path.toHex() + "\nmachine " + thisMachine().toHex() + "\npid " +
           QByteArray::number(qint64(::getpid())) + "\ntemporary " + temporary.toHex() + '\n';
}

// Reads a journal file; nullopt when it is not whole (cut off while it was written: then nothing it
// stands for was touched yet, since an undo file is synced before the file it keeps is written).
std::optional<JournalEntry> readJournal(const QByteArray& file, const QByteArray& heading) {
    int error = 0;
    const Fd fd(openRegularForReading(NativePath(QFile::decodeName(file)), &error));
    QByteArray bytes;
    if (!fd.isOpen() || !readWholeFile(fd.get(), bytes, &error))
        return std::nullopt;
    const qsizetype end = bytes.indexOf("\n\n");
    if (end < 0 || !bytes.startsWith(heading))
        return std::nullopt;
    JournalEntry entry;
    bool whole = true;
    const auto number = [&whole](const QByteArray& text) {
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        whole = whole && ok;
        return value;
    };
    const auto identity = [&](const QByteArray& text) {
        const QList<QByteArray> parts = text.split(' ');
        whole = whole && parts.size() == 2;
        return parts.size() == 2 ? FileIdentity{number(parts[0]), QByteArray::fromHex(parts[1])}
                                 : FileIdentity{};
    };
    for (const QByteArray& line : bytes.left(end).split('\n').mid(1)) {
        const qsizetype blank = line.indexOf(' ');
        const QByteArray key = line.left(blank);
        const QByteArray value = blank < 0 ? QByteArray() : line.mid(blank + 1);
        if (key == "path")
            entry.path = QByteArray::fromHex(value);
        else if (key == "machine")
            entry.machine = QByteArray::fromHex(value);
        else if (key == "pid")
            entry.pid = number(value);
        else if (key == "temporary")
            entry.temporary = QByteArray::fromHex(value);
        else if (key == "device")
            entry.device = number(value);
        else if (key == "inode")
            entry.inode = number(value);
        else if (key == "old")
            entry.old = identity(value);
        else if (key == "new")
            entry.fresh = identity(value);
    }
    if (!whole || entry.path.isEmpty() || entry.pid <= 0)
        return std::nullopt;
    if (heading == kUndoHeading) {
        entry.oldText = bytes.mid(end + 2);
        if (!sameContent(identityOf(entry.oldText), entry.old) || entry.fresh.digest.isEmpty())
            return std::nullopt;
    }
    return entry;
}

// Writes a journal file whole, synced with its folder when asked: what is kept must be on the disk
// before the file it keeps is touched.
bool writeJournal(const QByteArray& folder, const QByteArray& file, QByteArrayView bytes, bool synced,
                  int& error) {
    const Fd fd = openFile(file, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600, &error);
    if (!fd.isOpen() || !writeAllAt(fd.get(), bytes, 0, error) || (synced && !syncFile(fd.get(), error)))
        return false;
    if (synced) {
        const Fd directory = openFile(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, &error);
        if (!directory.isOpen() || !syncFile(directory.get(), error))
            return false;
    }
    return true;
}

bool processGone(qint64 pid) {
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// The journal files of the folder, by stem ("KEY-PID"), each with its note and undo file names; only
// stems starting with prefix.
struct JournalFiles {
    QByteArray note;
    QByteArray undo;
};

QMap<QByteArray, JournalFiles> journalsIn(const QByteArray& folder, const QByteArray& prefix) {
    QMap<QByteArray, JournalFiles> found;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix))
            continue;
        if (name.endsWith(kNoteSuffix))
            found[name.chopped(kNoteSuffix.size())].note = folder + '/' + name;
        else if (name.endsWith(kUndoSuffix))
            found[name.chopped(kUndoSuffix.size())].undo = folder + '/' + name;
    }
    ::closedir(dir);
    return found;
}

enum class PutRight { Nothing, PutBack, Failed };

// Puts the old text back into the open, locked file when it holds neither the old nor the new text as
// the undo file keeps them. The file is left alone when it starts with the whole new text (the update
// was done; a record appended since follows it) or is exactly the old text (the update had not begun).
// Anything else is the update cut off part-way: the old text goes back, followed by whatever lies beyond
// the longer of the two texts, which only records appended since the update stopped can be; bytes that
// were appended within that length cannot be told from the update's own and go with them.
PutRight putRight(int fd, const JournalEntry& undo) {
    QByteArray now;
    struct stat st {};
    int error = 0;
    if (!readFromServer(fd, now, st, &error))
        return PutRight::Failed;
    const qint64 fresh = undo.fresh.size;
    const qint64 old = undo.old.size;
    // A shorter new text written over the old one but not yet cut to its length is followed by the rest
    // of the old text.
    const bool uncut =
        fresh < old && now.size() >= old && now.mid(fresh, old - fresh) == undo.oldText.mid(fresh);
    if (now.size() >= fresh && !uncut && sameContent(identityOf(now.first(fresh)), undo.fresh))
        return PutRight::Nothing;
    if (sameContent(identityOf(now), undo.old))
        return PutRight::Nothing;
    const qint64 longer = std::max(old, fresh);
    const QByteArray text = undo.oldText + (now.size() > longer ? now.mid(longer) : QByteArray());
    return overwriteWhole(fd, text, error) ? PutRight::PutBack : PutRight::Failed;
}

// Removes the temporary file a cut-off rename left beside the file: only a regular file, and only the
// one its note names (six letters of that update's own).
void removeTemporary(const QByteArray& temporary) {
    struct stat st {};
    if (!temporary.isEmpty() && ::lstat(temporary.constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(temporary.constData());
}

// Reads a stem's files: what its note and undo file say, when they are this machine's and their
// process is gone. A file that is not whole is removed (it stands for nothing that was touched).
struct LeftBehind {
    std::optional<JournalEntry> note;
    std::optional<JournalEntry> undo;
    QByteArray path;
};

std::optional<LeftBehind> leftBehind(const JournalFiles& files) {
    LeftBehind left;
    if (!files.note.isEmpty()) {
        left.note = readJournal(files.note, kNoteHeading);
        if (!left.note)
            ::unlink(files.note.constData());
    }
    if (!files.undo.isEmpty()) {
        left.undo = readJournal(files.undo, kUndoHeading);
        if (!left.undo)
            ::unlink(files.undo.constData());
    }
    const JournalEntry* any = left.undo ? &*left.undo : (left.note ? &*left.note : nullptr);
    if (!any || any->machine != thisMachine() || !processGone(any->pid))
        return std::nullopt;
    left.path = any->path;
    return left;
}

// Puts right what one update left (the file open and locked as fd, or not open at all when it is gone);
// its journal files go unless the old text could not be put back.
PutRight settle(const LeftBehind& left, const JournalFiles& files, int fd) {
    const PutRight done = left.undo && fd >= 0 ? putRight(fd, *left.undo) : PutRight::Nothing;
    if (left.note)
        removeTemporary(left.note->temporary);
    if (done != PutRight::Failed && !files.undo.isEmpty())
        ::unlink(files.undo.constData());
    return done;
}

} // namespace

QByteArray temporaryNameFor(const QByteArray& name) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray letters;
    for (int i = 0; i < 6; ++i)
        letters.append(kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))]);
    // The temporary file is found by its path as journaled, never by its name: a name that does not decode
    // whole may come back with replacement letters in it.
    return QFile::encodeName(
        besideName(QStringLiteral("."), QFile::decodeName(name), u'.' + QString::fromLatin1(letters)));
}

bool overwriteWhole(int fd, QByteArrayView bytes, int& error) {
    return writeAllAt(fd, bytes, 0, error) && truncateTo(fd, off_t(bytes.size()), error) &&
           syncFile(fd, error);
}

UpdateJournal::UpdateJournal(const NativePath& path)
    : m_path(path) {
    const QByteArray encoded = path.encoded();
    const qsizetype slash = encoded.lastIndexOf('/');
    m_temporary = encoded.left(slash + 1) + temporaryNameFor(encoded.mid(slash + 1));
    const std::optional<QByteArray> folder = stateFolder(true, m_error);
    if (!folder)
        return;
    const QByteArray stem = *folder + '/' + stemFor(encoded, ::getpid());
    m_note = stem + kNoteSuffix;
    m_undo = stem + kUndoSuffix;
    // Not synced: a note lost with the machine's power stands for nothing the disk kept either.
    if (writeJournal(*folder, m_note, kNoteHeading + commonFields(encoded, m_temporary) + '\n', false,
                     m_error))
        m_folder = *folder;
    else
        ::unlink(m_note.constData());
}

UpdateJournal::~UpdateJournal() {
    if (isOpen())
        ::unlink(m_note.constData());
}

bool UpdateJournal::keepOldText(const struct stat& st, QByteArrayView old, QByteArrayView bytes, int& error) {
    if (!isOpen()) {
        error = m_error;
        return false;
    }
    const QByteArray kept = kUndoHeading + commonFields(m_path.encoded(), QByteArray()) + "device " +
                            QByteArray::number(qint64(st.st_dev)) + "\ninode " +
                            QByteArray::number(qint64(st.st_ino)) + "\nold " +
                            identityField(identityOf(old)) + "\nnew " + identityField(identityOf(bytes)) +
                            "\n\n" + old.toByteArray();
    if (writeJournal(m_folder, m_undo, kept, true, error))
        return true;
    ::unlink(m_undo.constData());
    return false;
}

void UpdateJournal::dropOldText() {
    if (isOpen())
        ::unlink(m_undo.constData());
}

bool UpdateJournal::recoverLeftBehind(int fd) {
    if (!isOpen())
        return false;
    const QByteArray encoded = m_path.encoded();
    const QByteArray own = stemFor(encoded, ::getpid());
    bool putBack = false;
    const QMap<QByteArray, JournalFiles> found = journalsIn(m_folder, keyOf(encoded) + '-');
    for (auto it = found.begin(); it != found.end(); ++it) {
        if (it.key() == own) {
            // An earlier update by this very process whose old text could not be put back (the file was
            // left part-written): its undo file is put right now, before it would be written over. The
            // note is this update's own.
            JournalFiles undoOnly{QByteArray(), it.value().undo};
            const std::optional<JournalEntry> undo =
                undoOnly.undo.isEmpty() ? std::nullopt : readJournal(undoOnly.undo, kUndoHeading);
            if (undo && undo->path == encoded)
                putBack = settle({std::nullopt, undo, encoded}, undoOnly, fd) == PutRight::PutBack || putBack;
            continue;
        }
        const std::optional<LeftBehind> left = leftBehind(it.value());
        if (!left || left->path != encoded)
            continue;
        putBack = settle(*left, it.value(), fd) == PutRight::PutBack || putBack;
        // The lock it held was broken when this update took its own.
        if (!it.value().note.isEmpty())
            ::unlink(it.value().note.constData());
    }
    return putBack;
}

QStringList recoverInterruptedUpdates(std::chrono::milliseconds wait) {
    QStringList putBack;
    int error = 0;
    const std::optional<QByteArray> folder = stateFolder(false, error);
    if (!folder)
        return putBack;
    const QMap<QByteArray, JournalFiles> found = journalsIn(*folder, QByteArray());
    for (auto it = found.begin(); it != found.end(); ++it) {
        const std::optional<LeftBehind> left = leftBehind(it.value());
        if (!left)
            continue;
        const NativePath path(QFile::decodeName(left->path));
        PutRight done = PutRight::Nothing;
        {
            // Under the lock every writer of the file takes; a lock the dead update left is broken then.
            const LockedFile locked = openLocked(path, LockedOpen::Existing, wait);
            // A file still held by another writer waits for the next start.
            if (!locked.isOpen() && locked.error != ENOENT)
                continue;
            done = settle(*left, it.value(), locked.isOpen() ? locked.file.get() : -1);
        }
        if (done == PutRight::PutBack)
            putBack.append(path.path());
        if (!it.value().note.isEmpty())
            ::unlink(it.value().note.constData());
    }
    return putBack;
}

} // namespace pbk
