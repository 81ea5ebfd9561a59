// A file system that stops answering part-way, for the tests that list a directory through it: loaded with
// LD_PRELOAD, it fails the status call of every name that holds PBK_TEST_STATUS_FAILS, and the directory
// read that reaches a name holding PBK_TEST_LISTING_FAILS_AT, with EIO, as a share's client does when its
// server is gone. With neither variable set it changes nothing.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

bool holds(const char* name, const char* variable) {
    const char* part = std::getenv(variable);
    return part && *part && name && std::strstr(name, part);
}

template <typename Function> Function next(const char* symbol) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, symbol));
}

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
