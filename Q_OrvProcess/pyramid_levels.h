#pragma once
// How deep the coarse scan may go for a range of scales, and how a wide
// range is cut into pieces that each get their own depth.
//
// Each piece spans at most an octave. Its top pyramid level is the deepest
// (at most kMaxLevel) at which the template's smaller side still measures
// kMinTopSide pixels at the piece's largest scale and kMinTopSideLow at its
// smallest: the top-level model keeps a useful size, and the number of
// poses scanned per piece stays about the same, so the cost grows with
// the number of octaves (and falls with each finer one) rather than with
// the square of the range.

#include <opencv2/core.hpp>

#include <vector>

namespace orv {

constexpr int kMaxLevel = 6;
constexpr double kMinTopSide = 8.0;
constexpr double kMinTopSideLow = 4.5;

struct ScalePiece
{
    double lo, hi; // factors
    int top;       // top pyramid level
};

// Pieces covering [lo, hi] (factors, lo <= hi), smallest scales first, for
// a template whose smaller side is `side` pixels.
std::vector<ScalePiece> scale_pieces(double side, double lo, double hi);

} // namespace orv
