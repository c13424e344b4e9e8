// The densities the pictures are drawn at, and how a picture's layout pixels map to a density's pixels.
#pragma once

#include "forms/Densities.h"

#include <algorithm>
#include <cmath>

namespace Density {

using forms::Densities;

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

} // namespace Density
