#pragma once
// Edge points of a small image: thin (non-maximum suppressed) edge pixels
// above a threshold, their sub-pixel positions, and an evenly spread subset.

#include <opencv2/core.hpp>

#include <vector>

namespace orv {

struct EdgePixel
{
    cv::Point2f pos;     // sub-pixel position along the gradient
    cv::Point2f dir;     // unit gradient direction
    float magnitude;     // grey levels per pixel
};

// Raw 3x3 Sobel gradient of `img8u` as two floats per pixel (CV_32FC2),
// scaled to grey levels per pixel.
cv::Mat gradient_field(const cv::Mat &img8u);

// Thin edge pixels of `grad` (from gradient_field) whose magnitude reaches
// `threshold`, skipping a `margin`-pixel frame where the template's cut
// edge would show up as a false edge. Ordered by decreasing magnitude, ties
// by row then column, so the order is reproducible.
std::vector<EdgePixel> thin_edges(const cv::Mat &grad, float threshold, int margin);

// Finds the edge crossing the line p + t * n, |t| <= reach, from the
// gradient component along n (times `sign`), sampled every half pixel and
// fitted with a parabola at the peak. Returns false when no sample inside
// the field is positive.
bool locate_edge(const cv::Mat &grad, cv::Point2f p, cv::Point2f n, float sign, float reach,
                 cv::Point2f &out);

// Up to `cap` points of `edges` (kept in their order), picked greedily so
// that no two lie closer than a distance grown until the cap is met.
std::vector<EdgePixel> spread_subset(const std::vector<EdgePixel> &edges, size_t cap);

} // namespace orv
