// What assistive technology is told of a runtime window: that it is a window, its minimizing, its lists' scroll bars.
#pragma once

namespace forms {

// Makes every top-level forms::Form a window to assistive technology (Qt takes a plain widget for a client
// area, which AT-SPI shows as a "filler", so screen readers would not announce the window). A minimized window is
// not showing, and minimizing or restoring it is announced. The scroll bars of the lists on it are its children.
// Call it before the first window is announced; later calls do nothing.
void announceFormsAsWindows();

} // namespace forms
