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
