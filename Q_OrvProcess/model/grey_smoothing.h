#pragma once
// The smoothing that the template's grey samples and the searched image
// share: both are smoothed by the binomial 1 4 6 4 1 / 16 each way (a
// standard deviation of one pixel) before the grey-level fit compares
// them, since a sharp step sampled by pixels is not smooth enough for
// interpolation, whose error would then depend on where the step falls
// between pixels. Integer sums, so an exact copy gets the template's
// values bit for bit.

#include <opencv2/core.hpp>

namespace orv {

constexpr double kSmoothing = 1.0;
// Smoothed pictures hold 256 times the grey level in 16 bits.
constexpr float kSmoothScale = 1.f / 256;
// Grey-level variance in a template pixel after that smoothing: a pixel's
// area (a unit box) and the smoothing.
constexpr double kPixelVariance = 1.0 / 12 + kSmoothing * kSmoothing;

// 8-bit `src` smoothed by `sigma` (CV_16U, 256 x grey), borders
// replicated: the binomial at the common smoothing, exact in integers,
// a Gaussian otherwise.
void smooth_grey(const cv::Mat &src, double sigma, cv::Mat &dst);

} // namespace orv
