// Preloaded (LD_PRELOAD) into a test's child process, it makes one workstation of a test misbehave the
// way real ones do, set by its environment:
//  PBK_SHIM_CLOCK_AHEAD=SECONDS  the wall clock runs that far ahead (time, gettimeofday, clock_gettime
//                                of the real-time clocks); the monotonic clock is left alone;
//  PBK_SHIM_RENAME_DELAY_MS=MS   every rename of a path with ".lock" in it waits that long first, as a
//                                round trip to a slow file server would.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <sys/time.h>

namespace {

long long environmentNumber(const char* name) {
    const char* text = std::getenv(name);
    return text ? std::atoll(text) : 0;
}

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool isRealTime(clockid_t clock) {
    return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE;
}

} // namespace

extern "C" {

int clock_gettime(clockid_t clock, struct timespec* now) {
    static const auto real = next<int (*)(clockid_t, struct timespec*)>("clock_gettime");
    const int result = real(clock, now);
    if (result == 0 && isRealTime(clock))
        now->tv_sec += time_t(environmentNumber("PBK_SHIM_CLOCK_AHEAD"));
    return result;
}

int gettimeofday(struct timeval* now, void* zone) {
    static const auto real = next<int (*)(struct timeval*, void*)>("gettimeofday");
    const int result = real(now, zone);
    if (result == 0)
        now->tv_sec += time_t(environmentNumber("PBK_SHIM_CLOCK_AHEAD"));
    return result;
}

time_t time(time_t* now) {
    struct timespec spec {};
    clock_gettime(CLOCK_REALTIME, &spec);
    if (now)
        *now = spec.tv_sec;
    return spec.tv_sec;
}

int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    const long long delay = environmentNumber("PBK_SHIM_RENAME_DELAY_MS");
    if (delay > 0 && (std::strstr(from, ".lock") || std::strstr(to, ".lock"))) {
        const int saved = errno;
        struct timespec pause {
            time_t(delay / 1000), long(delay % 1000) * 1000000L
        };
        while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
        errno = saved;
    }
    return real(from, to);
}
}
