// The types every window definition is written in, and the one way a control is placed from its definition.
#pragma once

#include <QtGlobal>

#include <initializer_list>
#include <span>
#include <utility>

class QWidget;

namespace forms {

class PropertyBag;

// A control's rectangle in twips, from its window's top-left corner.
struct Geometry
{
    int left;
    int top;
    int width;
    int height;
};

// A face as the definitions name it (Runtime::font finds the installed face for it) and its size in points.
struct Font
{
    const char *face;
    double points;
};

// What assistive technology announces for a window or control.
struct Accessible
{
    const char *name;
    const char *description;
};

// A user control's stored setting, under the control's key: a text, or a 32-bit integer where text is nullptr.
struct StoredSetting
{
    const char *key;
    qint32 number;
    const char *text;
};

// Colours are &H00BBGGRR&, or a system colour &H800000nn&.
struct Control
{
    const char *name;
    Geometry geometry;
    int tabIndex;
    quint32 backColor;
    quint32 foreColor;
    Font font;   // face nullptr: the window's font
    bool opaque; // the back colour fills the control; otherwise the control is drawn over the window
    Accessible accessible;
};

// An instance of a user control on its host window, with the settings the host stores for it.
struct UserControlInstance
{
    const char *name;
    Geometry geometry;
    int tabIndex;
    std::span<const StoredSetting> settings;
    Accessible accessible;
};

// Names the control, places it, gives it its font and colours and what it is announced as.
void placeControl(QWidget &widget, const Control &control);

template <typename Widget> Widget *place(Widget *widget, const Control &control)
{
    placeControl(*widget, control);
    return widget;
}

// What a window or a control without a Control definition is announced as.
void describe(QWidget &widget, const Accessible &accessible);

// The stored settings of a user control, as its ReadProperties reads them.
PropertyBag storedSettings(const UserControlInstance &control);

// Tab goes through the controls in the order of their definitions' tab indexes; those that take no focus are
// passed over.
void setTabOrder(std::initializer_list<std::pair<int, QWidget *>> controls);

} // namespace forms
