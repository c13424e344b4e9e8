// Windows key codes, character codes and shift states for Qt's key and mouse events.
#pragma once

#include <Qt>

class QKeyEvent;

namespace forms {

// Key codes the program looks at by number.
enum KeyCode : int { KeyBack = 8, KeyClear = 12, KeyDelete = 46, KeyProcess = 229 };

// The Windows virtual-key code (VK_*) of a letter, a digit, or a key that edits or moves in a box or the list;
// 0 for any other key. The program looks only at Backspace, Clear and Delete.
int windowsKeyCode(const QKeyEvent *event);

// The character Windows would deliver for this key (its WM_CHAR), or -1 when the key delivers none.
// X11 gives Delete the text "\x7f", but Windows delivers no character for it; Backspace delivers 8.
int windowsCharCode(const QKeyEvent *event);

// The shift state: 1 Shift, 2 Ctrl, 4 Alt.
int shiftState(Qt::KeyboardModifiers modifiers);

// The mouse button: 1 left, 2 right, 4 middle.
int mouseButton(Qt::MouseButton button);

} // namespace forms
