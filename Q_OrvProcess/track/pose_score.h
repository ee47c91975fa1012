#pragma once
// The exact score of one pose: the mean over the model's points of the dot
// product of the model direction and the image's unit gradient there.

#include "model/shape_model.h"
#include "pose.h"

#include <opencv2/core.hpp>

#include <vector>

namespace orv {

// Model points rotated and scaled for one angle and scale, rounded to
// whole-pixel offsets from the centre.
struct PlacedPoints
{
    std::vector<int> ox, oy;
    std::vector<float> dx, dy;
    cv::Rect bounds; // of the offsets
};

void place_points(const std::vector<ModelPoint> &points, double angle, double scale, PlacedPoints &out);

// Signed mean agreement of `placed` centred at pixel (x, y) of a unit
// gradient field (CV_32FC2, zero where there is no edge), over the points
// inside the field but at least kMinVisible of them (points outside beyond
// that share count 0). Stops early, returning a value below `floor`, once the
// result can no longer reach `floor` in magnitude (with `polarity`, in sign
// too), or once the points so far lag so far behind it that the rest would
// have to agree almost perfectly; a pose scoring just above `floor` may
// therefore be cut short.
float score_at(const cv::Mat &field, const PlacedPoints &placed, int x, int y, bool polarity, float floor);

} // namespace orv
