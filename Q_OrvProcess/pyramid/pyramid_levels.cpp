#include "pyramid/pyramid_levels.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// The image's size reduction on `level`, which may lie half-way.
double factor(double level)
{
    return std::exp2(level);
}

// Whether an instance at `scale` may be scanned on `level`.
bool fits(double side, double scale, double level)
{
    return side * scale / factor(level) >= kMinTopSide;
}

int top_level(double side, double scale)
{
    int top = 0;
    while (top < kMaxLevel && fits(side, scale, top + 1))
        ++top;
    return top;
}

// The smallest scale that fits on `level`.
double first_fitting(double side, double level)
{
    return kMinTopSide * factor(level) / side;
}

// Whole-level pieces: each as deep as its first scale allows.
std::vector<ScalePiece> whole_levels(double side, double lo, double hi)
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

} // namespace

std::vector<ScalePiece> scale_pieces(double side, double lo, double hi, double pixels)
{
    const std::vector<ScalePiece> whole = whole_levels(side, lo, hi);
    if (whole.size() < 2)
        return whole;
    std::vector<ScalePiece> pieces;
    for (size_t i = 0; i < whole.size(); ++i) {
        const ScalePiece &p = whole[i];
        const double half = first_fitting(side, p.top + 0.5);
        // The range's smallest instances, the hardest to find, keep their
        // whole level: a first piece that starts past the half level stays.
        const bool small = pixels / (factor(p.top) * factor(p.top)) < kSplitPixels;
        if (p.top >= kMaxLevel || small || half >= p.hi * (1 - 1e-9) || (i == 0 && half <= p.lo * (1 + 1e-9))) {
            pieces.push_back(p);
            continue;
        }
        pieces.push_back({p.lo, half, p.top});
        pieces.push_back({half, p.hi, p.top, kBetweenRatio});
    }
    return pieces;
}

} // namespace orv
