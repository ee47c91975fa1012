#pragma once
// The grey levels a template keeps for the grey-level fit
// (fit/intensity_fit.h): the strongest gradient of each small cell,
// smoothed as the fit smooths the image (model/grey_smoothing.h).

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

} // namespace orv
