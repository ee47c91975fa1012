#pragma once
// Alignment marks with a known feature point, for the positioning modes'
// tests and benchmark: a corner (an L whose outer vertex is the point),
// two corners facing each other (the midpoint of their vertices), an H
// (its centre on the crossbar), a cross and an X (where the bars' centre
// lines cross), and a disc, which has no straight edge. Each is drawn at
// 8x resolution like the other scene objects (template_from_source
// reduces it by area), bright on a darker plate, off the template's
// centre, so that a point that is just the centre is told apart.
//
// The 8x picture is sampled exactly: a source pixel is bright when its
// centre lies inside the mark's polygons, so every edge lies where its
// polygon says, whatever its slant.

#include <opencv2/core.hpp>

namespace orv_test {

struct SceneSpec;
enum class HiddenSide;

enum class Mark { corner, facing_corners, h, cross, x, disc };

struct MarkSource
{
    cv::Mat source8;   // 8x picture of the template
    cv::Point2d point; // the feature point, template pixels (centres at whole numbers)
    cv::Rect2d extent; // the mark's bounding box, same pixels
};

// A mark `size` pixels across in a template with a margin of plate
// around it; `margin_change` pixels more (or fewer) on every side, the
// mark staying where it is in the picture.
MarkSource make_mark_source(Mark kind, int size, int margin_change = 0);

// The share of the template's width (HiddenSide::left, right) or height
// (top) that hides `share` of the mark's extent from that side.
double occlusion_hiding(const MarkSource &mark, double share, HiddenSide side);

// The feature point in a scene rendered with `spec` (synthetic_scene.h).
cv::Point2d point_in_scene(const MarkSource &mark, const SceneSpec &spec);

} // namespace orv_test
