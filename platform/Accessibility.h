#pragma once

class QAbstractItemView;

namespace pbk {

// Tells assistive technology what the program's windows and rules are: every top-level window built on a
// plain QWidget is a frame (a window, where Qt would report a filler), and a horizontal or vertical line
// is a separator. Only the control that has the focus reports it: a scroll area's inner surface and a
// row of dialog buttons, which hand the focus on to the text box or a button, do not report it too. Call
// once, after the QApplication exists and before the first window is shown.
void installAccessibleRoles();

// Lets the list report its current row as focused only while the list has the focus. Qt reports a list's
// current row as focused whatever has the focus, so a screen reader would find a row focused beside the
// button that is. The list keeps no current row while the focus is elsewhere: the row is kept aside and
// made current again when the focus comes back, as is a row made current meanwhile (a search keeping the
// chosen row). The selection stays as it is.
void reportCurrentRowOnlyWithFocus(QAbstractItemView* list);

} // namespace pbk
