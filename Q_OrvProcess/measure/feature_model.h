#pragma once
// What a positioning mode measures, learnt from the template: the
// straight edges it needs and how its point follows from them.
//
//   double L   two corners with no edge in common: the midpoint of their
//              vertices.
//   single L   one corner: two straight edges meeting at 45..135 degrees,
//              each ending within a few pixels of the vertex (their
//              crossing, not a point far out on their extensions).
//   H point    two bars side by side (four parallel edges: each bar's two
//              edges of opposite polarity, both bars alike) joined by a
//              crossbar (two more parallel edges, at 45..135 degrees to
//              the bars, lying between them): the point on the crossbar's
//              centre line midway between the bars' centre lines.
//   crossing   two lines that cross at 30..150 degrees, each a bar (two
//              parallel edges of opposite polarity, the crossing inside
//              its length by more than three quarters of the other's
//              width) or a single edge (showing on both sides of the
//              crossing): where their centre lines cross.
// Where a template offers several, the one with the most edge length
// wins, so the outer corner of an L, not its inner one.
//
// Every point is a `Corner`: the crossing of the mean lines of two groups
// of edges (straight_line.h); a mode's point is the mean of its corners'.

#include "measure/edge_line.h"

#include <opencv2/core.hpp>

#include <vector>

namespace orv {

enum class FeatureKind { double_l, single_l, h_point, crossing };

struct FeatureModel
{
    struct Corner
    {
        std::vector<size_t> first, second; // indices into `edges`
    };
    FeatureKind kind = FeatureKind::single_l;
    // Template pixels relative to the template's centre ((w - 1) / 2,
    // (h - 1) / 2), as the pose places them.
    std::vector<EdgeLine> edges;
    std::vector<Corner> corners;
};

// The feature of `kind` in the template, or false when it lacks one.
// `grad_threshold` as the record's grad_th.
bool learn_feature(const cv::Mat &temp, int grad_threshold, FeatureKind kind, FeatureModel &out);

// The lines of each corner of single edges (the L modes) turned to meet at
// the angle the template's edges meet at, each about its own point: the
// common turn is their turns' mean, weighted by `weights` (how well each
// line's direction is known). A mark keeps its angles under the
// similarity a pose is, and two edges together hold the turn better than
// either alone.
void keep_corner_angles(const FeatureModel &model, std::vector<StraightLine> &lines, const std::vector<double> &weights);

// The model's point from `lines`, one per edge of the model, in any
// coordinates; false when two of its lines do not cross.
bool feature_point(const FeatureModel &model, const std::vector<StraightLine> &lines, cv::Point2d &point);

} // namespace orv
