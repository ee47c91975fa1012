#include "model/edge_points.h"

#include "model/edge_memo.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

namespace orv {

namespace {

float magnitude_at(const cv::Mat &grad, int x, int y)
{
    if (x < 0 || y < 0 || x >= grad.cols || y >= grad.rows)
        return 0;
    const cv::Vec2f g = grad.at<cv::Vec2f>(y, x);
    return std::sqrt(g[0] * g[0] + g[1] * g[1]);
}

// Smallest cosine between an image edge's direction and the model's that
// still counts as the same edge.
constexpr float kMinAgreement = 0.82f;

} // namespace

cv::Mat gradient_field(const cv::Mat &img)
{
    cv::Mat gx, gy, out;
    cv::Sobel(img, gx, CV_32F, 1, 0, 3, 1.0 / 8.0, 0, cv::BORDER_REPLICATE);
    cv::Sobel(img, gy, CV_32F, 0, 1, 3, 1.0 / 8.0, 0, cv::BORDER_REPLICATE);
    cv::merge(std::vector<cv::Mat>{gx, gy}, out);
    return out;
}

bool edge_at(const cv::Mat &grad, int x, int y, float threshold, EdgePixel &out)
{
    const cv::Vec2f g = grad.at<cv::Vec2f>(y, x);
    const float m2 = g[0] * g[0] + g[1] * g[1];
    if (m2 < threshold * threshold || m2 <= 0)
        return false;
    const float m = std::sqrt(m2);
    // The neighbours along the axis nearer the gradient, both axes on an
    // exact diagonal: whole pixels, no interpolation, which places the edges
    // of a slanted line far more evenly than samples along the direction.
    const float ax = std::abs(g[0]), ay = std::abs(g[1]);
    const int sx = ax >= ay ? (g[0] > 0 ? 1 : -1) : 0;
    const int sy = ay >= ax ? (g[1] > 0 ? 1 : -1) : 0;
    const float behind = magnitude_at(grad, x - sx, y - sy);
    const float ahead = magnitude_at(grad, x + sx, y + sy);
    if (behind > m || ahead >= m)
        return false;
    // Strictly negative: ahead is below m.
    const float t = 0.5f * (behind - ahead) / (behind - 2 * m + ahead);
    out = EdgePixel{cv::Point2f(float(x) + t * float(sx), float(y) + t * float(sy)),
                    cv::Point2f(g[0] / m, g[1] / m), m, cv::Point(x, y)};
    return true;
}

std::vector<EdgePixel> thin_edges(const cv::Mat &grad, float threshold, int margin)
{
    std::vector<EdgePixel> edges;
    EdgePixel e;
    for (int y = margin; y < grad.rows - margin; ++y)
        for (int x = margin; x < grad.cols - margin; ++x)
            if (edge_at(grad, x, y, threshold, e))
                edges.push_back(e);
    std::stable_sort(edges.begin(), edges.end(),
                     [](const EdgePixel &a, const EdgePixel &b) { return a.magnitude > b.magnitude; });
    return edges;
}

bool nearest_edge(const EdgeMemo &edges, cv::Point2f p, cv::Point2f n, float sign, float reach, EdgePixel &out,
                  float &offset)
{
    // Every pixel the segment passes through, in order: quarter-pixel steps,
    // and both side neighbours where a step cuts a corner, so no thin edge
    // crossing the segment is stepped over.
    constexpr float kStep = 0.25f;
    const int steps = int(std::ceil(reach / kStep));
    bool found = false;
    float best = 0;
    cv::Point last(INT_MIN, INT_MIN);
    EdgePixel scratch;
    auto visit = [&](cv::Point px) {
        const EdgePixel *e = edges.at(px, scratch);
        if (!e || sign * (e->dir.x * n.x + e->dir.y * n.y) < kMinAgreement)
            return;
        const float t = n.x * (e->pos.x - p.x) + n.y * (e->pos.y - p.y);
        if (std::abs(t) > reach || (found && std::abs(t) >= std::abs(best)))
            return;
        found = true;
        best = t;
        out = *e;
    };
    for (int k = -steps; k <= steps; ++k) {
        const float t = k * reach / float(steps);
        const cv::Point px(cvFloor(p.x + t * n.x + 0.5f), cvFloor(p.y + t * n.y + 0.5f));
        if (px == last)
            continue;
        if (k > -steps && px.x != last.x && px.y != last.y) {
            visit(cv::Point(px.x, last.y));
            visit(cv::Point(last.x, px.y));
        }
        visit(px);
        last = px;
    }
    offset = best;
    return found;
}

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
    std::vector<EdgePixel> picked;
    std::vector<int> cell_head, next;
    auto pick = [&](float d) {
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
            next.push_back(cell_head[size_t(cy) * gw + cx]);
            cell_head[size_t(cy) * gw + cx] = index;
        }
    };
    const float area = std::max(1.f, (maxx - minx + 1) * (maxy - miny + 1));
    float d = std::max(1.f, 0.5f * std::sqrt(area / float(cap)));
    pick(d);
    // A few stray edges far out make the box, and so the first spacing,
    // far too large for the rest: guess again smaller while that leaves
    // under half the points asked.
    while (picked.size() < cap / 2 && d > 1.f) {
        d = std::max(1.f, 0.5f * d);
        pick(d);
    }
    while (picked.size() > cap) {
        d *= 1.15f;
        pick(d);
    }
    return picked;
}

} // namespace orv
