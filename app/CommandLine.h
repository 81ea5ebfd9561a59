#pragma once

#include <optional>

namespace pbk {

// Answers "--help" and "--version" the way Linux programs do, before any window, display or lock is
// needed, and runs the site check "--check [--json]" (app/Check.h) the same way. Any other option or
// argument is an error, reported on stderr with exit status 2. Returns the exit status when the
// command line has been answered; nullopt when there is nothing to answer and the program should start.
// Qt's own options ("-platform", "-style") are not taken here: the environment sets those
// (QT_QPA_PLATFORM, QT_STYLE_OVERRIDE, QT_SCALE_FACTOR).
std::optional<int> answerCommandLine(int argc, char* argv[]);

} // namespace pbk
