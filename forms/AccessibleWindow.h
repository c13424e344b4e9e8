// What assistive technology is told about a top-level window of the runtime: that it is a window, with its name.
#pragma once

namespace forms {

// Makes every top-level forms::Form a window to assistive technology (Qt takes a plain widget for a client
// area, which AT-SPI shows as a "filler", so screen readers would not announce the window). Call it before the
// first window is announced; later calls do nothing.
void announceFormsAsWindows();

} // namespace forms
