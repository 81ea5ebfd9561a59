#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cerrno>
#include <sys/types.h>
#include <utility>

namespace pbk {

// The descriptor toolkit: the one place in the program that calls the system's read, pread, write,
// pwrite, close, fsync, fdatasync and ftruncate, and that loops on EINTR. Nothing else calls those
// functions itself or writes its own EINTR loop: every other file opens, reads, writes, cuts, syncs and
// closes a descriptor through what stands here, and holds it in an Fd.

// Calls `call` again for as long as it fails with EINTR (a signal arrived before anything was done).
template <typename Call> auto retryInterrupted(Call call) {
    auto result = call();
    while (result == -1 && errno == EINTR)
        result = call();
    return result;
}

// Owns an open descriptor and closes it on every path. Closing the file also releases this process's
// record locks on it. Move-only.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd)
        : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept
        : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    // Hands the descriptor over without closing it.
    int release() { return std::exchange(m_fd, -1); }
    // Closes the descriptor held (if any) and takes fd in its place.
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// Opens path (or name, relative to the open directory; AT_FDCWD for the working directory) as open(2)
// does; a closed Fd with error set to the errno when it fails.
Fd openFile(const QByteArray& path, int flags, mode_t mode, int* error);
Fd openFileAt(int directory, const QByteArray& name, int flags, mode_t mode, int* error);

// One read of at most size bytes, at the file's offset or at `offset`: the count read (0 at the end of
// the file), or -1 with error set.
ssize_t readSome(int fd, char* buffer, qsizetype size, int& error);
ssize_t readSomeAt(int fd, char* buffer, qsizetype size, off_t offset, int& error);

// Writes every byte, at the file's offset (the end, for a file opened with O_APPEND) or at `offset`;
// false with the error when the file takes only part of them (EIO when it takes none without saying why).
bool writeAll(int fd, QByteArrayView bytes, int& error);
bool writeAllAt(int fd, QByteArrayView bytes, off_t offset, int& error);

// Cuts (or grows) the file to length bytes; false with the error.
bool truncateTo(int fd, off_t length, int& error);

// Brings what was written to the file to its disk, or to its file server: a share may report a full disk
// or a lost connection only then. fdatasync rather than fsync, for every writer alike: it writes the bytes
// and the file's length, which is all a reader of the text needs (an append and a file cut or grown
// change the length, and fdatasync writes it out then), and it leaves only the times behind, so a hold
// of the shared lock costs no more than it must. The owner and mode a replacing file is given before it is
// renamed over the old one need no sync of their own: a share's server sets them at once, and a local
// journal commits them before the rename that follows. A descriptor that cannot be synced (EINVAL, EROFS:
// the file system has no sync) has nothing more to do and counts as synced.
bool syncFile(int fd, int& error);

} // namespace pbk
