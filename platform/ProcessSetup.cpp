#include "platform/ProcessSetup.h"

#include <csignal>

namespace pbk {

namespace {

void onFileSizeLimit(int) {}

} // namespace

void prepareProcess() {
    // A handler that does nothing rather than SIG_IGN: the write fails with EFBIG either way, and a caught
    // signal returns to its default in a program started later, where an ignored one would stay ignored.
    struct sigaction action {};
    action.sa_handler = onFileSizeLimit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &action, nullptr);
}

} // namespace pbk
