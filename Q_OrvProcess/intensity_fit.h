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

#include "pose.h"

#include <opencv2/core.hpp>

#include <vector>

namespace orv {

// Grey-level samples of a template, relative to its centre ((w - 1) / 2,
// (h - 1) / 2), in template pixels.
struct GreySamples
{
    struct Sample
    {
        float x, y;   // position
        float value;  // grey level
        float gx, gy; // grey-level gradient, per template pixel
    };
    std::vector<Sample> samples;
    float radius = 0; // largest distance of a sample from the centre
};

// Samples of `temp` (8-bit, one channel), smoothed as fit_grey
// smooths the image and, for an instance `scale` (<= 1) times its size, by
// what an image pixel adds beyond a template pixel. Leaves out a frame where the image shows what
// surrounds the object, and keeps at most about `cap` samples, the
// strongest gradient of each small cell. With `care_distance` (CV_32F,
// the template's size: each pixel's distance to the nearest ignored one)
// no sample lies within kGreyKeepOut image pixels of an ignored pixel.
GreySamples grey_samples(const cv::Mat &temp, double scale, size_t cap, const cv::Mat &care_distance = cv::Mat());

// How far from an ignored template pixel a grey-level sample stays, in
// image pixels: the smoothing and the interpolation read two pixels each
// way, a clipped pixel keeps samples three away, and the pose may move
// one.
constexpr float kGreyKeepOut = 8.f;

// Samples a template keeps: plenty for a pose, few enough for tens of
// microseconds a fit.
constexpr size_t kGreySampleCap = 1024;

// Below this scale an instance is fitted against samples smoothed to its
// size (grey_samples called with its scale); above it the template's own
// samples serve, and fit_grey smooths the image less or more to match.
constexpr double kSmoothedBelow = 0.75;

// Fits `samples` to `image` (8-bit, one channel) from `pose` (image pixels,
// radians). `sign` is the candidate's contrast (-1 inverted). The scale is
// held when `free_scale` is false, and kept within scale_min..scale_max.
bool fit_grey(const cv::Mat &image, const GreySamples &samples, int sign, bool free_scale, double scale_min,
              double scale_max, Pose &pose);

} // namespace orv
