// What assistive technology is told of a runtime window: that it is a window, its minimizing, its lists' scroll bars.
#pragma once

#include <QPointer>
#include <QWidget>

namespace forms {

// Makes every top-level forms::Form a window to assistive technology (Qt takes a plain widget for a client
// area, which AT-SPI shows as a "filler", so screen readers would not announce the window). A minimized window is
// not showing, and minimizing or restoring it is announced. The scroll bars of the lists on it are its children.
// Call it before the first window is announced; later calls do nothing.
void announceFormsAsWindows();

// Has a screen reader say text at once, wherever its focus is: an object of control's window, of the role a
// screen reader speaks as it shows, now shows text. Qt 6.4 has no announcement of its own.
void announce(QWidget &control, const QString &text);

// Reports control's focus now, before Qt does once the focus has moved, and drops Qt's report that follows: a
// screen reader hears the control before what its focus-in handling changes.
void reportFocusNow(QWidget &control);

} // namespace forms
