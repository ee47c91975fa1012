/*
 * Reduces a grey image to a list of strong edge points with sub-pixel positions. The gradient
 * field comes first; thinning keeps the pixels where its magnitude peaks across the edge and
 * refines each one along its gradient. The list leaves sorted strongest first, and the spreading
 * step depends on that order to favour strong points. No state is kept between calls.
 */
#include "edge_points.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Bilinear sample of a two-float field; zero outside it.
cv::Vec2f sample(const cv::Mat &grad, float x, float y)
{
    // floor, not a plain cast: a cast would turn -0.3 into 0 and let a point outside the field
    // through.
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    // All four neighbours must exist, so a point exactly on the last column or row also reads as
    // zero.
    if (x0 < 0 || y0 < 0 || x0 + 1 >= grad.cols || y0 + 1 >= grad.rows)
        return cv::Vec2f(0, 0);
    const float fx = x - x0;
    const float fy = y - y0;
    const cv::Vec2f *r0 = grad.ptr<cv::Vec2f>(y0) + x0;
    const cv::Vec2f *r1 = grad.ptr<cv::Vec2f>(y0 + 1) + x0;
    const cv::Vec2f top = r0[0] * (1 - fx) + r0[1] * fx;
    const cv::Vec2f bottom = r1[0] * (1 - fx) + r1[1] * fx;
    return top * (1 - fy) + bottom * fy;
}

float magnitude_at(const cv::Mat &grad, float x, float y)
{
    const cv::Vec2f g = sample(grad, x, y);
    return std::sqrt(g[0] * g[0] + g[1] * g[1]);
}

} // namespace

cv::Mat gradient_field(const cv::Mat &img8u)
{
    cv::Mat gx, gy, out;
    // The kernel's weights sum to 4 a side over two pixels, hence 1/8: a ramp of 10 levels per
    // pixel gives 80 raw, 10 scaled.
    cv::Sobel(img8u, gx, CV_32F, 1, 0, 3, 1.0 / 8.0, 0, cv::BORDER_REPLICATE);
    cv::Sobel(img8u, gy, CV_32F, 0, 1, 3, 1.0 / 8.0, 0, cv::BORDER_REPLICATE);
    cv::merge(std::vector<cv::Mat>{gx, gy}, out);
    return out;
}

std::vector<EdgePixel> thin_edges(const cv::Mat &grad, float threshold, int margin)
{
    std::vector<EdgePixel> edges;
    const float thr2 = threshold * threshold;
    for (int y = margin; y < grad.rows - margin; ++y) {
        const cv::Vec2f *row = grad.ptr<cv::Vec2f>(y);
        for (int x = margin; x < grad.cols - margin; ++x) {
            const cv::Vec2f g = row[x];
            const float m2 = g[0] * g[0] + g[1] * g[1];
            // With threshold 0 a flat pixel passes the first test; the second prevents a division
            // by zero below.
            if (m2 < thr2 || m2 <= 0)
                continue;
            const float m = std::sqrt(m2);
            const cv::Point2f n(g[0] / m, g[1] / m);
            // Ties go to the pixel on the dark side, so a plateau keeps one.
            if (magnitude_at(grad, x - n.x, y - n.y) > m || magnitude_at(grad, x + n.x, y + n.y) >= m)
                continue;
            // Falls back to the pixel centre when no peak lies strictly within one pixel.
            // Direction and magnitude remain the pixel's own either way.
            cv::Point2f pos{float(x), float(y)};
            cv::Point2f sub;
            if (locate_edge(grad, pos, n, 1.f, 1.f, sub))
                pos = sub;
            edges.push_back({pos, n, m});
        }
    }
    // Points were collected row by row, and the stable sort keeps that order among equal
    // magnitudes.
    std::stable_sort(edges.begin(), edges.end(),
                     [](const EdgePixel &a, const EdgePixel &b) { return a.magnitude > b.magnitude; });
    return edges;
}

bool locate_edge(const cv::Mat &grad, cv::Point2f p, cv::Point2f n, float sign, float reach,
                 cv::Point2f &out)
{
    constexpr float kStep = 0.5f;
    // A reach of 1 gives 2 steps a side, so five samples from -1 to 1.
    const int steps = int(std::lround(reach / kStep));
    float best = 0;
    int best_k = 0;
    bool any = false;
    float values[17];
    const int count = std::min(2 * steps + 1, 17);
    for (int k = 0; k < count; ++k) {
        const float t = (k - steps) * kStep;
        const cv::Vec2f g = sample(grad, p.x + t * n.x, p.y + t * n.y);
        // A sign of -1 makes edges of opposite polarity count as positive.
        values[k] = sign * (g[0] * n.x + g[1] * n.y);
        if (values[k] > best) {
            best = values[k];
            best_k = k;
            any = true;
        }
    }
    // A peak at either end is refused too: it lacks a neighbour for the parabola, and the real one
    // may lie beyond the reach.
    if (!any || best_k == 0 || best_k == count - 1)
        return false;
    const float fm = values[best_k - 1];
    const float f0 = values[best_k];
    const float fp = values[best_k + 1];
    // Samples 4, 10, 8 give -8 here and an offset of 0.25 steps, or 0.125 pixels towards the
    // larger neighbour.
    const float denom = fm - 2 * f0 + fp;
    float offset = 0;
    if (denom < 0)
        offset = std::clamp(0.5f * (fm - fp) / denom, -0.5f, 0.5f);
    const float t = (best_k - steps + offset) * kStep;
    out = cv::Point2f(p.x + t * n.x, p.y + t * n.y);
    return true;
}

// A non-empty list needs a cap of at least 1, because the first point is picked in each round.
std::vector<EdgePixel> spread_subset(const std::vector<EdgePixel> &edges, size_t cap)
{
    if (edges.size() <= cap)
        return edges;
    float minx = edges[0].pos.x, maxx = minx, miny = edges[0].pos.y, maxy = miny;
    for (const EdgePixel &e : edges) {
        minx = std::min(minx, e.pos.x);
        maxx = std::max(maxx, e.pos.x);
        miny = std::min(miny, e.pos.y);
        maxy = std::max(maxy, e.pos.y);
    }
    const float area = std::max(1.f, (maxx - minx + 1) * (maxy - miny + 1));
    // Starts at half the spacing of an even grid, as edges seldom fill their box: 100 x 100 with
    // cap 100 starts at 5.
    float d = std::max(1.f, 0.5f * std::sqrt(area / float(cap)));
    std::vector<EdgePixel> picked;
    std::vector<int> cell_head, next;
    for (;;) {
        // Cells are d wide, so anything closer than d lies in the same cell or one of its eight
        // neighbours.
        const int gw = int((maxx - minx) / d) + 1;
        const int gh = int((maxy - miny) / d) + 1;
        cell_head.assign(size_t(gw) * size_t(gh), -1);
        next.clear();
        picked.clear();
        const float d2 = d * d;
        for (const EdgePixel &e : edges) {
            const int cx = int((e.pos.x - minx) / d);
            const int cy = int((e.pos.y - miny) / d);
            bool free = true;
            for (int yy = std::max(0, cy - 1); free && yy <= std::min(gh - 1, cy + 1); ++yy) {
                for (int xx = std::max(0, cx - 1); free && xx <= std::min(gw - 1, cx + 1); ++xx) {
                    for (int i = cell_head[size_t(yy) * gw + xx]; i >= 0; i = next[i]) {
                        const cv::Point2f v = picked[i].pos - e.pos;
                        if (v.dot(v) < d2) {
                            free = false;
                            break;
                        }
                    }
                }
            }
            if (!free)
                continue;
            const int index = int(picked.size());
            picked.push_back(e);
            // Each cell is a linked list of indices into `picked`, ended by -1. The old head must
            // be stored before it is replaced.
            next.push_back(cell_head[size_t(cy) * gw + cx]);
            cell_head[size_t(cy) * gw + cx] = index;
        }
        if (picked.size() <= cap)
            return picked;
        // Each round picks afresh with a wider distance, 5 then 5.75, so the result can fall short
        // of the cap. It ends because a distance beyond the box's diagonal leaves one point.
        d *= 1.15f;
    }
}

} // namespace orv
