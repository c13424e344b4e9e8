// The densities the pictures are drawn at, and how a picture's layout pixels map to a density's pixels.
#pragma once

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>

namespace Density {

// The program picks the version for the screen's device-pixel ratio; 1 is the layout's own.
inline constexpr std::array<double, 4> Densities{1.0, 1.25, 1.5, 2.0};

// A picture's size at a density, rounded as the program rounds twips to device pixels.
inline int pixels(int layoutPixels, double density)
{
    return static_cast<int>(std::lround(layoutPixels * density));
}

// The layout pixel that a density's pixel lies in, by its centre; count is the layout's size.
inline int layoutPixel(int pixel, double density, int count)
{
    return std::min(static_cast<int>((pixel + 0.5) / density), count - 1);
}

// "PP.jpg" at density 2 is "PP@2x.jpg"; at density 1 the name stays.
inline QString fileName(const QString &name, double density)
{
    if (density == 1.0)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    return name.left(dot) + QStringLiteral("@%1x").arg(density) + name.mid(dot);
}

} // namespace Density
