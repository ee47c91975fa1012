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
//
// A range that spans more than one depth is cut at the half levels too:
// from the scale at which an instance keeps kMinTopSide pixels on an image
// sqrt(2) coarser than a level, it is scanned there (scan/between_level.h), so
// each level scans only the slice of scales that needs it. Only levels of
// at least kSplitPixels are cut so: on a smaller one the scan costs less
// than following one more piece's candidates down. The range's first piece
// stays on a whole level, as its smallest instances are the hardest to
// find; a narrow range keeps the depth it always had.

#include <vector>

namespace orv {

constexpr int kMaxLevel = 6;
constexpr double kMinTopSide = 8.0;
constexpr double kBetweenRatio = 1.4142135623730951; // sqrt(2)
constexpr double kSplitPixels = 65536;

struct ScalePiece
{
    double lo, hi;    // factors
    int top;          // the deepest pyramid level tracked
    double ratio = 1; // the scan's image is this much (1 or kBetweenRatio) coarser than `top`'s

    bool between() const { return ratio > 1; }
    // Levels the piece's model needs: a scan between two levels uses the
    // deeper one's points.
    int model_levels() const { return between() ? top + 1 : top; }
};

// Pieces covering [lo, hi] (factors, 0 < lo <= hi), smallest scales first,
// for a template whose smaller side is `side` pixels, searched in an image
// of `pixels` pixels.
std::vector<ScalePiece> scale_pieces(double side, double lo, double hi, double pixels);

} // namespace orv
