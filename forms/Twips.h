// Twips, the unit of every position and size in the window definitions, and their one conversion to pixels.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <cmath>

namespace forms {

// The layouts are made for 96 dots per inch: 15 twips to a logical pixel. Qt scales logical pixels to
// device pixels itself, so this is the only conversion the program makes.
inline constexpr int TwipsPerPixel = 15;

// Offsets like 410 or 830 twips are not whole pixels. They are rounded to the nearest pixel; a twips value
// is a whole number, so it never lies exactly halfway (k/15 is never 1/2) and the rule has no tie to break.
inline int toPixels(double twips)
{
    return static_cast<int>(std::lround(twips / TwipsPerPixel));
}

// Twips straight to device pixels at a device-pixel ratio: the title bar draws its skin in device pixels, so its
// pictures keep the layout's proportions at every density. At a ratio other than 1 a value can lie halfway; it
// goes up, as Qt rounds a widget's size in device pixels.
inline int toDevicePixels(double twips, double ratio)
{
    return static_cast<int>(std::lround(twips * ratio / TwipsPerPixel));
}

inline int toTwips(int pixels)
{
    return pixels * TwipsPerPixel;
}

inline QPoint toPixels(double left, double top)
{
    return {toPixels(left), toPixels(top)};
}

inline QRect toPixels(double left, double top, double width, double height)
{
    return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)};
}

// The runtime's position and outer size in twips, for a window or a control (Widget, a QWidget, derives from it).
// They have names of their own: Qt's move(), width(), height() and size() keep their meaning, pixels.
template <typename Widget> class TwipsGeometry
{
public:
    int leftTwips() const { return toTwips(widget().x()); }
    int topTwips() const { return toTwips(widget().y()); }
    int widthTwips() const { return toTwips(widget().width()); }
    int heightTwips() const { return toTwips(widget().height()); }
    // Moves to a position in twips, keeping the size.
    void moveTwips(double left, double top) { widget().move(toPixels(left, top)); }

private:
    const QWidget &widget() const { return static_cast<const Widget &>(*this); }
    QWidget &widget() { return static_cast<Widget &>(*this); }
};

} // namespace forms
