#pragma once
// The display image of a camera picture as a PictureViewTransform lays it
// out: view-sized, of the picture's type, bars in kBarGrey. At 1:1 and
// above each display pixel shows exactly the camera pixel that
// PictureViewTransform::camera_pixel names for it, so that the pixels seen
// under a dragged rectangle are the pixels cut; below, the picture is
// reduced with linear interpolation.
//
// OpenCV may throw for a type it cannot resize; the caller catches.

#include <opencv2/core.hpp>

namespace orv {

class PictureViewTransform;

constexpr int kBarGrey = 48;

void render_picture(const cv::Mat &camera, const PictureViewTransform &view, cv::Mat &display);

} // namespace orv
