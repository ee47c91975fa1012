#pragma once
// A scan level between two pyramid levels, `ratio` (1 < ratio < 2) times
// coarser than the finer one: its image, its model and the way back to
// the finer level's pixels.
//
// The image is the finer level reduced by area averaging. The model is
// the deeper level's points spread by 2 / ratio: their detail was
// smoothed about as much as the instances' detail is on this image, and
// the top level's point budget already holds for them.

#include "model/shape_model.h"

#include <opencv2/core.hpp>

namespace orv {

// `level` reduced by `ratio` on each side.
void between_image(const cv::Mat &level, double ratio, cv::Mat &out);
cv::Size between_size(cv::Size level, double ratio);

// The deeper level's model placed on the image between.
LevelModel between_model(const LevelModel &deeper, double ratio);

// A position on the image between, in the finer level's pixels.
cv::Point2d from_between(cv::Point2d p, double ratio);

} // namespace orv
