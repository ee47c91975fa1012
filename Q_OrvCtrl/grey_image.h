#pragma once
// The one grey conversion of the panel: learnt bitmaps are cut from it and
// searches run on it, so a colour camera learns and finds the same pixels.

#include <opencv2/core.hpp>

namespace orv {

// Blue-green-red (three channels) or blue-green-red-alpha (four) becomes one
// grey channel; any other matrix is returned as it stands, sharing pixels.
cv::Mat grey_image(const cv::Mat &img);

} // namespace orv
