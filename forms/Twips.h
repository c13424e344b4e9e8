// Twips, the unit of every position and size in the window definitions, and their one conversion to pixels.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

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

// Twips straight to device pixels at a device-pixel ratio: a retained surface draws in device pixels, so its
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

} // namespace forms
