#pragma once
// Angles in degrees as the engine reports them.

#include <cmath>

namespace orv {

// `deg` moved by whole turns into (-180, 180].
inline double wrap_degrees(double deg)
{
    double d = std::fmod(deg, 360.0);
    if (d > 180)
        d -= 360;
    if (d <= -180)
        d += 360;
    return d;
}

} // namespace orv
