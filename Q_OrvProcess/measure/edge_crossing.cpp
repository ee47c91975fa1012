#include "measure/edge_crossing.h"

#include <cmath>
#include <vector>

namespace orv {

namespace {

constexpr double kStep = 0.25;   // between samples along the segment, pixels
constexpr int kHalfWindow = 6;   // samples either side of the edge
static_assert(kHalfWindow * kStep == EdgeCrossing::kHalfWindow, "the window is whole samples");
constexpr int kPlateau = 4;      // samples of each plateau beyond the window

// Bilinear grey level at (x, y) of a picture at `data` with rows `step`
// bytes apart; the caller keeps (x, y) inside it.
double grey_at(const uchar *data, size_t step, int cols, int rows, double x, double y)
{
    const int x0 = int(x), y0 = int(y);
    const int dx = x0 + 1 < cols ? 1 : 0;
    const size_t dy = y0 + 1 < rows ? step : 0;
    const double fx = x - x0, fy = y - y0;
    const uchar *p = data + size_t(y0) * step + size_t(x0);
    const double top = p[0] + fx * (p[dx] - p[0]);
    const double bottom = p[dy] + fx * (p[dy + size_t(dx)] - p[dy]);
    return top + fy * (bottom - top);
}

} // namespace

bool edge_crossing(const cv::Mat &img, cv::Point2d p, cv::Point2d n, int polarity, double reach,
                   double min_contrast, EdgeCrossing &out)
{
    const int peak_reach = int(std::ceil(reach / kStep));
    const int half = peak_reach + kHalfWindow + kPlateau;
    const cv::Point2d first = p - half * kStep * n, last = p + half * kStep * n;
    const double hi_x = img.cols - 1, hi_y = img.rows - 1;
    if (first.x < 0 || first.y < 0 || last.x < 0 || last.y < 0 || first.x > hi_x || first.y > hi_y
        || last.x > hi_x || last.y > hi_y)
        return false;
    thread_local std::vector<double> f;
    f.resize(size_t(2 * half + 1));
    const uchar *data = img.data;
    const size_t step = img.step[0];
    for (int k = -half; k <= half; ++k) {
        const cv::Point2d q = p + k * kStep * n;
        f[size_t(k + half)] = grey_at(data, step, img.cols, img.rows, q.x, q.y);
    }
    // The steepest step within reach, its rise measured over one pixel.
    int peak = 0;
    double steepest = -1;
    for (int k = -peak_reach; k <= peak_reach; ++k) {
        const double rise = f[size_t(k + half + 2)] - f[size_t(k + half - 2)];
        const double s = polarity == 0 ? std::abs(rise) : polarity * rise;
        if (s > steepest) {
            steepest = s;
            peak = k;
        }
    }
    const size_t centre = size_t(peak + half);
    double before = 0, after = 0;
    for (int j = 0; j < kPlateau; ++j) {
        before += f[centre - kHalfWindow - 1 - j];
        after += f[centre + kHalfWindow + 1 + j];
    }
    EdgeCrossing c;
    c.centre = peak * kStep;
    c.before = before / kPlateau;
    c.after = after / kPlateau;
    if ((polarity == 0 ? std::abs(c.contrast()) : polarity * c.contrast()) < min_contrast)
        return false;
    // Trapezoid rule over the window.
    double area = 0;
    for (int j = -kHalfWindow; j <= kHalfWindow; ++j)
        area += (j == -kHalfWindow || j == kHalfWindow ? 0.5 : 1.0) * f[size_t(int(centre) + j)];
    c.area = area * kStep;
    if (std::abs(c.offset()) > reach + 0.5)
        return false;
    out = c;
    return true;
}

} // namespace orv
