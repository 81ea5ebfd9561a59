#pragma once

class QWidget;

namespace pbk {

// Lets Return and Enter press the focused push button of the window, as Space does; Qt gives Return to
// push buttons only in dialogs, and then to a default button. No button becomes a default button: the
// key presses the button that has the focus, nothing else. Call once the window's controls exist.
void pressButtonsWithReturn(QWidget* window);

} // namespace pbk

namespace pbk {

// Shows the focused control of the window from the moment it opens. Some styles draw the focus only once
// a key has moved it, which would leave the control that Return presses unmarked until then.
void showFocusFromTheStart(QWidget* window);

} // namespace pbk
