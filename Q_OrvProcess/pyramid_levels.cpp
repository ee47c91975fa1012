#include "pyramid_levels.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Whether an instance at `scale` may be scanned on level `level`.
bool fits(double side, double scale, int level)
{
    return side * scale / double(1 << level) >= kMinTopSide;
}

int top_level(double side, double scale)
{
    int top = 0;
    while (top < kMaxLevel && fits(side, scale, top + 1))
        ++top;
    return top;
}

// The smallest scale that fits on `level`.
double first_fitting(double side, int level)
{
    return kMinTopSide * double(1 << level) / side;
}

} // namespace

std::vector<ScalePiece> scale_pieces(double side, double lo, double hi)
{
    std::vector<ScalePiece> pieces;
    double a = lo;
    do {
        // A piece starts where the previous one's depth ended: allow for
        // rounding there.
        const int top = top_level(side, a * (1 + 1e-9));
        // The next depth starts where the instance grows to twice the size
        // it has at this one's start; a small tolerance keeps an exact
        // octave in one piece.
        const double deeper = top < kMaxLevel ? first_fitting(side, top + 1) : 2 * a;
        const double b = std::min({hi, std::max(deeper, a * (1 + 1e-6)), 2 * a});
        pieces.push_back({a, b, top});
        a = b;
    } while (a < hi * (1 - 1e-9));
    return pieces;
}

} // namespace orv
