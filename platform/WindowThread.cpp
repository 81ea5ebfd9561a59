#include "platform/WindowThread.h"

#include <QtGlobal>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace pbk {

namespace {

// The windows' thread, once a window exists; the default id (no thread) until then.
std::atomic<std::thread::id> g_windowThread{};

#ifndef NDEBUG
// The check can be turned off for one run with PBK_WINDOW_THREAD_CHECK=0, for a debug build used by hand
// with a tool that calls the layer itself; it is on otherwise.
bool checkWanted() {
    static const bool wanted = [] {
        const char* setting = std::getenv("PBK_WINDOW_THREAD_CHECK");
        return !(setting && std::strcmp(setting, "0") == 0);
    }();
    return wanted;
}
#endif

} // namespace

void markWindowThread() {
    g_windowThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void checkOffWindowThread([[maybe_unused]] const char* call) {
#ifndef NDEBUG
    const std::thread::id windows = g_windowThread.load(std::memory_order_relaxed);
    if (windows != std::thread::id() && windows == std::this_thread::get_id() && checkWanted())
        qFatal("%s called on the windows' thread: file work runs on a file worker", call);
#endif
}

} // namespace pbk
