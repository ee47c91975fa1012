#pragma once
// How deep the coarse scan may go for a range of scales, and how a wide
// range is cut into pieces that each get their own depth.
//
// The top level of a scan is the deepest (at most kMaxLevel) at which the
// instance's smaller side still measures kMinTopSide pixels at the
// smallest scale scanned there; below that the coarse scan loses true
// instances among clutter. A wide range is cut where that depth changes,
// and into octaves at most, so every scale is scanned as deep as it
// allows: the number of poses per piece stays about the same, and the cost
// of a range grows with the octaves it spans, each finer one four times
// cheaper, rather than with the square of the range.

#include <vector>

namespace orv {

constexpr int kMaxLevel = 6;
constexpr double kMinTopSide = 8.0;

struct ScalePiece
{
    double lo, hi; // factors
    int top;       // top pyramid level
};

// Pieces covering [lo, hi] (factors, 0 < lo <= hi), smallest scales first,
// for a template whose smaller side is `side` pixels.
std::vector<ScalePiece> scale_pieces(double side, double lo, double hi);

} // namespace orv
