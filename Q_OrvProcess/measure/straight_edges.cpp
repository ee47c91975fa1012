#include "measure/straight_edges.h"

#include "model/edge_points.h"
#include "model/shape_model.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

constexpr double kPointBand = 1.0;      // pixels from the line
constexpr double kMinNormalCos = 0.94;  // about 20 degrees
constexpr double kMaxSpread = 0.35;     // RMS distance of a line's points, pixels
constexpr size_t kMaxHypotheses = 300;
constexpr size_t kMaxLines = 24;
constexpr double kRunGap = 2.5;
// The refit on the template: the line found is within a pixel; a corner or
// a crossing edge spoils the last two pixels of a stretch.
constexpr double kRefitReach = 1.5;
constexpr double kRefitTrim = 2.5;

bool on_line(const EdgePixel &e, const cv::Point2d &at, const cv::Point2d &n)
{
    const cv::Point2d d(e.pos.x - at.x, e.pos.y - at.y);
    return std::abs(d.dot(n)) <= kPointBand && std::abs(e.dir.x * n.x + e.dir.y * n.y) >= kMinNormalCos;
}

// The points of `edges` (indices into it, from `left`) on the line through
// `seed` across its gradient.
std::vector<size_t> gather(const std::vector<EdgePixel> &edges, const std::vector<size_t> &left, const EdgePixel &seed)
{
    const cv::Point2d at(seed.pos.x, seed.pos.y), n(seed.dir.x, seed.dir.y);
    std::vector<size_t> near;
    for (size_t i : left)
        if (on_line(edges[i], at, n))
            near.push_back(i);
    return near;
}

// The line through the points `members`, with their stretches and the
// polarity their gradients agree on; false when they do not lie straight.
bool line_of(const std::vector<EdgePixel> &edges, const std::vector<size_t> &members, EdgeLine &out)
{
    std::vector<cv::Point2d> pts;
    for (size_t i : members)
        pts.emplace_back(edges[i].pos.x, edges[i].pos.y);
    StraightLine line;
    if (!fit_line_tls(pts, line))
        return false;
    double sum2 = 0, sign = 0;
    std::vector<double> along;
    const cv::Point2d n = line.normal();
    for (size_t k = 0; k < members.size(); ++k) {
        sum2 += line.distance(pts[k]) * line.distance(pts[k]);
        sign += edges[members[k]].dir.x * n.x + edges[members[k]].dir.y * n.y > 0 ? 1 : -1;
        along.push_back(line.along(pts[k]));
    }
    if (std::sqrt(sum2 / double(members.size())) > kMaxSpread)
        return false;
    const double agreement = sign / double(members.size());
    out.line = line;
    // The gradient points from dark to bright.
    out.polarity = agreement > 0.8 ? 1 : (agreement < -0.8 ? -1 : 0);
    out.runs = runs_of(along, kRunGap);
    // Single stray points are no stretch of edge.
    out.runs.erase(std::remove_if(out.runs.begin(), out.runs.end(),
                                  [](const EdgeRun &r) { return r.to - r.from < 2; }),
                   out.runs.end());
    return !out.runs.empty();
}

// The line refitted to the template's grey levels, keeping the stretches
// the edge points showed (carried onto the refitted line).
bool refit(const cv::Mat &temp, const EdgeLine &found, EdgeLine &out)
{
    EdgeLine fitted;
    if (!measure_line(temp, found, kRefitReach, kRefitTrim, 0.5 * found.contrast, fitted))
        return false;
    out = fitted;
    out.runs.clear();
    for (const EdgeRun &r : found.runs)
        out.runs.push_back({fitted.line.along(found.line.at(r.from)), fitted.line.along(found.line.at(r.to))});
    return true;
}

} // namespace

std::vector<EdgeLine> straight_edges(const cv::Mat &temp, int grad_threshold, double min_length)
{
    const cv::Mat grad = gradient_field(temp);
    const float threshold = grad_threshold > 0 ? float(grad_threshold) : automatic_threshold(temp, grad);
    std::vector<EdgeLine> lines;
    if (threshold <= 0)
        return lines;
    const std::vector<EdgePixel> edges = thin_edges(grad, threshold, 2);
    std::vector<size_t> left(edges.size());
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = i;
    const size_t min_points = size_t(std::max(4.0, 0.6 * min_length));
    while (left.size() >= min_points && lines.size() < kMaxLines) {
        // Seeds spread over what is left, strongest first (thin_edges' order).
        std::vector<size_t> best;
        const size_t stride = std::max<size_t>(1, left.size() / kMaxHypotheses);
        for (size_t k = 0; k < left.size(); k += stride) {
            std::vector<size_t> near = gather(edges, left, edges[left[k]]);
            if (near.size() > best.size())
                best = std::move(near);
        }
        if (best.size() < min_points)
            break;
        EdgeLine line;
        if (line_of(edges, best, line)) {
            // Once more from the fitted line, which gathers the points of
            // the whole edge, not those of its seed's neighbourhood.
            const cv::Point2d n = line.line.normal();
            std::vector<size_t> all;
            for (size_t i : left) {
                const EdgePixel &e = edges[i];
                if (on_line(e, line.line.point, n))
                    all.push_back(i);
            }
            if (all.size() >= best.size() && line_of(edges, all, line))
                best = std::move(all);
        }
        std::vector<bool> taken(edges.size(), false);
        for (size_t i : best)
            taken[i] = true;
        left.erase(std::remove_if(left.begin(), left.end(), [&](size_t i) { return taken[i]; }), left.end());
        if (line.runs.empty() || line.length() < min_length)
            continue;
        // The contrast across the edge, for the refit's acceptance: the
        // gradient magnitude of a step reduced by area is its contrast.
        std::vector<float> mags;
        for (size_t i : best)
            mags.push_back(edges[i].magnitude);
        std::nth_element(mags.begin(), mags.begin() + long(mags.size() / 2), mags.end());
        line.contrast = mags[mags.size() / 2];
        EdgeLine fitted;
        if (refit(temp, line, fitted))
            lines.push_back(fitted);
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const EdgeLine &a, const EdgeLine &b) { return a.length() > b.length(); });
    return lines;
}

} // namespace orv
