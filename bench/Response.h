#pragma once

namespace pbk::bench {

// How a window answered one operation, in milliseconds from its start (the click): the longest the
// windows' thread went without answering, when the window came on screen, when its first screenful of
// rows (or its text) showed, and when it showed its work done. -1 for what did not happen or does not
// apply (a window that was open already).
struct Response {
    double blockMs = -1;
    double onScreenMs = -1;
    double screenfulMs = -1;
    double doneMs = -1;
};

} // namespace pbk::bench
