// The window system's own move of a window, started from a press on a control that stands in for its caption.
#pragma once

#include <QPoint>

class QWidget;

namespace forms {

// Call from the handler of a left-button press at the global position pressedAt; it returns at once. The move
// is handed to the window system (QWindow::startSystemMove) only once the pointer has moved by the platform's
// drag distance with the left button held: started on the press itself, the system's move swallows the second
// click of a double click under an X11 window manager. Where the platform has no system move (an X11 desktop
// without a window manager), the window follows the pointer itself until the button is released.
void startSystemMove(QWidget &window, QPoint pressedAt);

} // namespace forms
