#pragma once

namespace pbk {

// Tells assistive technology what the program's windows and rules are: every top-level window built on a
// plain QWidget is a frame (a window, where Qt would report a filler), and a horizontal or vertical line
// is a separator. Call once, after the QApplication exists and before the first window is shown.
void installAccessibleRoles();

} // namespace pbk
