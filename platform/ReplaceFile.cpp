#include "platform/ReplaceFile.h"

#include "platform/Fd.h"
#include "platform/FileSystem.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

using namespace Qt::StringLiterals;

namespace pbk {

namespace {

ReplaceOutcome replaceOutcome(ReplaceOutcome::Result result, int error = 0) {
    ReplaceOutcome outcome;
    outcome.result = result;
    if (error != 0)
        outcome.error = systemErrorText(error);
    return outcome;
}

QString directoryOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash > 0 ? path.left(slash) : (slash == 0 ? u"/"_s : u"."_s);
}

// The rename makes a new inode under this one name: only right when that is all the file is.
bool renameKeepsEverything(const NativePath& path, int fd, const struct stat& st) {
    if (st.st_nlink != 1)
        return false;
    struct stat named {};
    // The name must be the very file that is open: not a link to it, nor something put there since.
    if (::lstat(path.encoded().constData(), &named) != 0 || named.st_dev != st.st_dev ||
        named.st_ino != st.st_ino)
        return false;
    // ACLs are extended attributes too.
    const ssize_t attributes = ::flistxattr(fd, nullptr, 0);
    return attributes == 0 || (attributes < 0 && errno == ENOTSUP);
}

enum class Rename { Done, NotPossible, Failed };

// Writes bytes into a temporary file beside the file, gives it the old file's owner, group and mode,
// syncs it and renames it over the file. NotPossible, with nothing changed, where the directory takes no
// new file, the owner or mode cannot be kept, or the file server refuses the rename (as SMB does for a
// file another client holds open).
Rename renameOver(const NativePath& path, const struct stat& old, QByteArrayView bytes, int& error) {
    const QString& local = path.path();
    const qsizetype slash = local.lastIndexOf(u'/');
    QByteArray temporary = QFile::encodeName(local.left(slash + 1) + u'.' + local.mid(slash + 1)) + ".XXXXXX";
    Fd file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.isOpen())
        return Rename::NotPossible;
    const int fd = file.get();
    bool renamed = false;
    const auto cleanUp = qScopeGuard([&] {
        file.reset();
        if (!renamed)
            ::unlink(temporary.constData());
    });
    // Only root may give a file away; a member of its group may still keep the group. A change of owner
    // clears the set-id bits, so the mode comes last. What the new file ends up with is checked.
    const bool ownerSet =
        ::fchown(fd, old.st_uid, old.st_gid) == 0 || ::fchown(fd, uid_t(-1), old.st_gid) == 0;
    Q_UNUSED(ownerSet)
    struct stat made {};
    if (::fchmod(fd, old.st_mode & 07777) != 0 || ::fstat(fd, &made) != 0 || made.st_uid != old.st_uid ||
        made.st_gid != old.st_gid || (made.st_mode & 07777) != (old.st_mode & 07777))
        return Rename::NotPossible;
    if (!writeAllAt(fd, bytes, 0, error) || !syncFile(fd, error))
        return Rename::Failed;
    if (::rename(temporary.constData(), path.encoded().constData()) != 0) {
        error = errno;
        return error == EBUSY || error == EEXIST || error == EACCES || error == EPERM ? Rename::NotPossible
                                                                                      : Rename::Failed;
    }
    renamed = true;
    // The rename itself reaches the disk with the directory.
    int ignored = 0;
    const Fd directory =
        openFile(QFile::encodeName(directoryOf(local)), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, &ignored);
    if (directory.isOpen())
        syncFile(directory.get(), ignored);
    return Rename::Done;
}

// Writes bytes over the open file, which holds old. The file first grows to the new length, so that a
// full disk or a size limit refuses while every old byte is still in place; then the text goes over it,
// the file is cut to length and synced. A failure after the growth puts the old text back.
ReplaceOutcome writeInPlace(int fd, const QByteArray& old, QByteArrayView bytes) {
    int error = 0;
    int ignored = 0;
    if (bytes.size() > old.size() &&
        (!writeAllAt(fd, bytes.sliced(old.size()), off_t(old.size()), error) || !syncFile(fd, error)))
        return replaceOutcome(truncateTo(fd, off_t(old.size()), ignored) ? ReplaceOutcome::WriteFailed
                                                                         : ReplaceOutcome::Damaged,
                              error);
    if (writeAllAt(fd, bytes.first(qMin(old.size(), bytes.size())), 0, error) &&
        truncateTo(fd, off_t(bytes.size()), error) && syncFile(fd, error))
        return replaceOutcome(ReplaceOutcome::Replaced);
    const bool restored = writeAllAt(fd, old, 0, ignored) && truncateTo(fd, off_t(old.size()), ignored) &&
                          syncFile(fd, ignored);
    return replaceOutcome(restored ? ReplaceOutcome::WriteFailed : ReplaceOutcome::Damaged, error);
}

// Writes bytes as the file's whole text, by a rename where that keeps everything the file is, else in
// place.
ReplaceOutcome writeText(const NativePath& path, int fd, const struct stat& st, const QByteArray& old,
                         QByteArrayView bytes, bool created) {
    if (!created && renameKeepsEverything(path, fd, st)) {
        int error = 0;
        switch (renameOver(path, st, bytes, error)) {
        case Rename::Done:
            return replaceOutcome(ReplaceOutcome::Replaced);
        case Rename::Failed:
            return replaceOutcome(ReplaceOutcome::WriteFailed, error);
        case Rename::NotPossible:
            break;
        }
    }
    return writeInPlace(fd, old, bytes);
}

} // namespace

ReplaceOutcome replaceTextFile(const NativePath& path, QStringView text, TextEncoding encoding,
                               const std::optional<FileIdentity>& expected, std::chrono::milliseconds wait) {
    // A file is created only where there was none when it was read.
    const LockedFile locked =
        openLocked(path, expected ? LockedOpen::Existing : LockedOpen::ExistingOrNew, wait);
    if (!locked.isOpen())
        return replaceOutcome(locked.error == EEXIST ? ReplaceOutcome::Changed : ReplaceOutcome::CannotOpen,
                              locked.error == EEXIST ? 0 : locked.error);
    const int fd = locked.file.get();
    const struct stat& st = locked.status;

    ReplaceOutcome outcome;
    QByteArray old;
    int error = 0;
    if (!readWholeFile(fd, old, &error, qint64(st.st_size))) {
        outcome = replaceOutcome(ReplaceOutcome::CannotOpen, error);
    } else if (expected ? !sameContent(identityOf(old), *expected) : !old.isEmpty()) {
        outcome = replaceOutcome(ReplaceOutcome::Changed);
    } else {
        outcome = writeText(path, fd, st, old, encodeText(text, encoding), locked.created);
    }
    // A file made for a write that did not happen is taken away again, if it is still the one made.
    if (locked.created && !outcome.replaced())
        removeIfStill(path, fd);
    return outcome;
}

} // namespace pbk
