// Windows key codes, character codes and shift states for Qt's key and mouse events.
#include "forms/KeyCodes.h"

#include <QKeyEvent>

namespace forms {

int windowsKeyCode(const QKeyEvent *event)
{
    const int key = event->key();
    // Qt's letter and digit keys are the upper-case ASCII codes, as are Windows'.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;
    // The keys the boxes and the list act on; the type-ahead looks at Backspace, Clear and Delete.
    switch (key) {
    case Qt::Key_Backspace:
        return KeyBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Clear:
        return KeyClear;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return KeyDelete;
    default:
        return 0;
    }
}

int windowsCharCode(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrl = modifiers & Qt::ControlModifier;
    // Alt without Ctrl makes a menu key, not a character; Ctrl+Alt is AltGr and types.
    if ((modifiers & Qt::AltModifier) && !ctrl)
        return -1;
    const int key = event->key();
    if (key == Qt::Key_Delete)
        return -1;
    if (key == Qt::Key_Backspace)
        return ctrl ? 127 : 8;
    // Ctrl+letter delivers its control character (Ctrl+V is 22), whatever text the platform attached.
    if (ctrl && !(modifiers & Qt::AltModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    const QString text = event->text();
    if (!text.isEmpty()) {
        const int code = text.at(0).unicode();
        return code == 127 ? -1 : code;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return ctrl ? 10 : 13;
    if (key == Qt::Key_Escape)
        return 27;
    return -1;
}

int shiftState(Qt::KeyboardModifiers modifiers)
{
    return ((modifiers & Qt::ShiftModifier) ? 1 : 0) | ((modifiers & Qt::ControlModifier) ? 2 : 0) |
           ((modifiers & Qt::AltModifier) ? 4 : 0);
}

int mouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

} // namespace forms
