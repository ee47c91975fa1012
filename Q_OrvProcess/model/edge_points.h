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
    cv::Point pixel;     // the thin edge pixel it was found at
};

// Raw 3x3 Sobel gradient of `img` (one channel, 8-bit or float) as two
// floats per pixel (CV_32FC2), scaled to grey levels per pixel.
cv::Mat gradient_field(const cv::Mat &img);

// The edge through pixel (x, y) of `grad`: true when the pixel's magnitude
// reaches `threshold` and is a maximum against its two neighbours along the
// image axis nearer its gradient direction (ties go to the pixel on the
// bright side). Its sub-pixel position is then the vertex of the parabola
// through those three magnitudes, along that axis, so a step edge midway
// between two pixels lands midway. Reads only the 5 x 3 pixels around
// (x, y), relative to it: wherever the same pixels appear, turned by a
// right angle or mirrored, the same edge comes out, moved with them.
bool edge_at(const cv::Mat &grad, int x, int y, float threshold, EdgePixel &out);

// Thin edge pixels of `grad` (from gradient_field) whose magnitude reaches
// `threshold`, skipping a `margin`-pixel frame where the template's cut
// edge would show up as a false edge. Ordered by decreasing magnitude, ties
// by row then column, so the order is reproducible.
std::vector<EdgePixel> thin_edges(const cv::Mat &grad, float threshold, int margin);

class EdgeMemo;

// The edge of `edges` nearest to `p` along the line p + t * n, |t| <=
// reach, among the pixels the line passes through whose direction agrees
// with `n` (times `sign`) to within about 35 degrees. `offset` receives
// its distance from p along n. False when there is none.
bool nearest_edge(const EdgeMemo &edges, cv::Point2f p, cv::Point2f n, float sign, float reach, EdgePixel &out,
                  float &offset);

// Up to `cap` points of `edges` (kept in their order), picked greedily so
// that no two lie closer than a distance grown until the cap is met.
std::vector<EdgePixel> spread_subset(const std::vector<EdgePixel> &edges, size_t cap);

} // namespace orv
