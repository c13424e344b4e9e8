// What assistive technology is told about the controls: their names, descriptions and, for image buttons, role.
#pragma once

#include <span>

class QWidget;

namespace forms {

// One entry of a window definition's accessible texts: the control by its name (the window's own name for the
// window), what is announced as its name and what as its description. A control that acts as a button
// without being one (an image button) says so, and is then announced as a push button whose press action
// is a click.
struct AccessibleText
{
    const char *control;
    const char *name;
    const char *description;
    bool imageButton = false;
};

// Gives window and its named controls their accessible texts. Call it before the controls are first announced:
// assistive technology asks once and keeps the answer.
void describe(QWidget &window, std::span<const AccessibleText> texts);

} // namespace forms
