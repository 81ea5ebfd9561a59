// A file system that stops answering part-way, for the tests that list a directory through it: loaded with
// LD_PRELOAD, it fails the status call of every name that holds PBK_TEST_STATUS_FAILS, and the directory
// read that reaches a name holding PBK_TEST_LISTING_FAILS_AT, with EIO, as a share's client does when its
// server is gone. Also a file system without record locks: with PBK_TEST_NO_RECORD_LOCKS set, every
// record lock call fails with ENOLCK, as an NFS mount without its lock daemon answers. And a machine that
// stalls: with PBK_TEST_STOP_AT_SYNC=N (or PBK_TEST_STOP_AT_WRITE=N) set, the process stops itself
// (SIGSTOP) on entering its main thread's Nth fdatasync (or pwrite), until the test lets it go on (SIGCONT).
// With no variable set it changes nothing.

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool holds(const char* name, const char* variable) {
    const char* part = std::getenv(variable);
    return part && *part && name && std::strstr(name, part);
}

template <typename Function> Function next(const char* symbol) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, symbol));
}

bool isRecordLock(int command) {
    return command == F_SETLK || command == F_SETLKW || command == F_GETLK || command == F_OFD_SETLK ||
           command == F_OFD_SETLKW || command == F_OFD_GETLK;
}

// Stops the process on the call that is the Nth of its kind made by its main thread (another thread's, a
// lock's heartbeat, come when they come), N as the variable says.
void stopAt(const char* variable, std::atomic<int>& calls) {
    const char* nth = std::getenv(variable);
    if (nth && ::gettid() == ::getpid() && calls.fetch_add(1) + 1 == std::atoi(nth))
        ::raise(SIGSTOP);
}

std::atomic<int> syncs{0};
std::atomic<int> writes{0};

} // namespace

extern "C" {

// Tells a test that the shim is in place.
int pbk_fault_shim_loaded() {
    return 1;
}

int fstatat(int dirfd, const char* path, struct stat* status, int flags) {
    static const auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    if (holds(path, "PBK_TEST_STATUS_FAILS")) {
        errno = EIO;
        return -1;
    }
    return real(dirfd, path, status, flags);
}

int fstatat64(int dirfd, const char* path, struct stat64* status, int flags) {
    static const auto real = next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    if (holds(path, "PBK_TEST_STATUS_FAILS")) {
        errno = EIO;
        return -1;
    }
    return real(dirfd, path, status, flags);
}

struct dirent* readdir(DIR* dir) {
    static const auto real = next<struct dirent* (*)(DIR*)>("readdir");
    struct dirent* entry = real(dir);
    if (entry && holds(entry->d_name, "PBK_TEST_LISTING_FAILS_AT")) {
        errno = EIO;
        return nullptr;
    }
    return entry;
}

// fcntl's third argument is an int or a pointer, as the command has it; passed on as it came.
int fcntl(int fd, int command, ...) {
    static const auto real = next<int (*)(int, int, ...)>("fcntl");
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (isRecordLock(command) && std::getenv("PBK_TEST_NO_RECORD_LOCKS")) {
        errno = ENOLCK;
        return -1;
    }
    return real(fd, command, argument);
}

// The same call under its 64-bit name (on this platform they are one).
int fcntl64(int fd, int command, ...) __attribute__((alias("fcntl")));

int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    stopAt("PBK_TEST_STOP_AT_SYNC", syncs);
    return real(fd);
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    stopAt("PBK_TEST_STOP_AT_WRITE", writes);
    return real(fd, bytes, size, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t size, off_t offset) __attribute__((alias("pwrite")));

struct dirent64* readdir64(DIR* dir) {
    static const auto real = next<struct dirent64* (*)(DIR*)>("readdir64");
    struct dirent64* entry = real(dir);
    if (entry && holds(entry->d_name, "PBK_TEST_LISTING_FAILS_AT")) {
        errno = EIO;
        return nullptr;
    }
    return entry;
}

} // extern "C"
