// What assistive technology is told about the controls: their names and descriptions.
#pragma once

#include <span>

class QWidget;

namespace forms {

// One entry of a window definition's accessible texts: the control by its name (the window's own name for the
// window), what is announced as its name and what as its description. Roles and actions are Qt's own: a
// control that acts as a button is one.
struct AccessibleText
{
    const char *control;
    const char *name;
    const char *description;
};

// Gives window and its named controls their accessible texts. Call it before the controls are first announced:
// assistive technology asks once and keeps the answer.
void describe(QWidget &window, std::span<const AccessibleText> texts);

} // namespace forms
