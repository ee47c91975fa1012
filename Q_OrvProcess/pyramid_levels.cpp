#include "pyramid_levels.h"

#include <cmath>

namespace orv {

namespace {

int top_level(double side, double lo, double hi)
{
    int top = 0;
    while (top < kMaxLevel && side * hi / double(2 << top) >= kMinTopSide
           && side * lo / double(2 << top) >= kMinTopSideLow)
        ++top;
    return top;
}

} // namespace

std::vector<ScalePiece> scale_pieces(double side, double lo, double hi)
{
    // Equal ratios, none above 2; the small tolerance keeps an exact
    // octave in one piece.
    const int n = std::max(1, int(std::ceil(std::log2(hi / lo) - 1e-9)));
    std::vector<ScalePiece> pieces;
    for (int i = 0; i < n; ++i) {
        const double a = i == 0 ? lo : pieces.back().hi;
        const double b = i + 1 == n ? hi : lo * std::pow(hi / lo, double(i + 1) / n);
        pieces.push_back({a, b, top_level(side, a, b)});
    }
    return pieces;
}

} // namespace orv
