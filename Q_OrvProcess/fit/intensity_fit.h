#pragma once
// The last step of a pose: the template's grey levels fitted to the image
// (Gauss-Newton over position, angle, scale, and the light as gain, offset
// and a slope across the template) from the shape fit's pose. Edges alone place a textured or small template less
// exactly than all its grey levels do. Robust weights keep occluded or
// cluttered pixels from pulling the pose. An exact copy has zero residual
// at its true pose, so it stays exact.
//
// Contract: fit_grey() changes `pose` only when the fit converged, the
// gain has the candidate's contrast sign and the pose stayed within a small
// bound of where it started; otherwise it returns false and leaves `pose`.
// Samples near a pixel clipped at black or white are left out; when half
// of them are, the fit refuses. The score is not touched: it stays the
// shape score.

#include "model/grey_samples.h"
#include "pose.h"

#include <opencv2/core.hpp>

#include <limits>
#include <vector>

namespace orv {

// Below this scale an instance is fitted against samples smoothed to its
// size (grey_samples called with its scale); above it the template's own
// samples serve, and fit_grey smooths the image less or more to match.
constexpr double kSmoothedBelow = 0.75;

// Fits `samples` to `image` (8-bit, one channel) from `pose` (image pixels,
// radians). `sign` is the candidate's contrast (-1 inverted). The scale is
// held when `free_scale` is false, and kept within scale_min..scale_max;
// the angle within angle_min..angle_max (radians, in pose.angle's frame).
// False, and `pose` unchanged, when the fit does not converge within a
// pixel of where it started.
bool fit_grey(const cv::Mat &image, const GreySamples &samples, int sign, bool free_scale, double scale_min,
              double scale_max, Pose &pose, double angle_min = -std::numeric_limits<double>::infinity(),
              double angle_max = std::numeric_limits<double>::infinity());

} // namespace orv
