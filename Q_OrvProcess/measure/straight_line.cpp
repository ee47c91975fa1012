/*
 * Fits straight lines to point lists and derives crossings and means from fitted lines. The robust
 * fit scores lines through pairs of points and hands the best to refine_line, which alternates
 * between selecting the points in a band and refitting them by total least squares. A caller with
 * a good starting line can enter at refine_line directly. Nothing is kept between calls, and a
 * failed call leaves the caller's outputs untouched.
 */
#include "measure/straight_line.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Pairs tried by the consensus step at most.
constexpr size_t kMaxPairs = 120;
// The band never narrows below this, pixels: within it lie the noisy
// points of the line itself, which would otherwise flip in and out with
// the slightest change of the fit.
constexpr double kLeastBand = 0.3;

std::vector<size_t> points_within(const std::vector<cv::Point2d> &points, const StraightLine &line, double band)
{
    std::vector<size_t> near;
    for (size_t i = 0; i < points.size(); ++i)
        if (std::abs(line.distance(points[i])) <= band)
            near.push_back(i);
    return near;
}

// Same test as points_within, but without building an index list and with the normal worked out
// once, because it runs for each hypothesis.
size_t count_within(const std::vector<cv::Point2d> &points, const StraightLine &line, double band)
{
    const cv::Point2d n = line.normal();
    size_t count = 0;
    for (const cv::Point2d &p : points)
        count += std::abs(n.dot(p - line.point)) <= band;
    return count;
}

std::vector<cv::Point2d> pick(const std::vector<cv::Point2d> &points, const std::vector<size_t> &index)
{
    std::vector<cv::Point2d> out;
    out.reserve(index.size());
    for (size_t i : index)
        out.push_back(points[i]);
    return out;
}

} // namespace

bool fit_line_tls(const std::vector<cv::Point2d> &points, StraightLine &out)
{
    if (points.size() < 2)
        return false;
    cv::Point2d c(0, 0);
    for (const cv::Point2d &p : points)
        c += p;
    c *= 1.0 / double(points.size());
    double sxx = 0, sxy = 0, syy = 0;
    for (const cv::Point2d &p : points) {
        const cv::Point2d d = p - c;
        sxx += d.x * d.x;
        sxy += d.x * d.y;
        syy += d.y * d.y;
    }
    // With all points in one place there is no spread, hence no direction to take.
    if (sxx + syy <= 0)
        return false;
    // The principal axis lies at half the angle of (sxx - syy, 2 * sxy). Points (0,0) and (2,2)
    // give sums of 2 each, so atan2(4, 0) is 90 degrees and the line runs at 45.
    const double theta = 0.5 * std::atan2(2 * sxy, sxx - syy);
    out.point = c;
    out.dir = cv::Point2d(std::cos(theta), std::sin(theta));
    return true;
}

bool fit_line_robust(const std::vector<cv::Point2d> &points, double inlier_distance, size_t min_inliers,
                     StraightLine &out, std::vector<size_t> *inliers)
{
    const size_t n = points.size();
    min_inliers = std::max<size_t>(min_inliers, 2);
    if (n < min_inliers)
        return false;
    // Pairs a fixed fraction of the list apart: points are listed along
    // the line, and points far apart along it define it best.
    StraightLine best_line;
    size_t best = 0;
    // Each start is paired three times, hence the factor 3: 400 points give step 10, 40 starts and
    // 120 pairs.
    const size_t step = std::max<size_t>(1, 3 * n / kMaxPairs);
    for (size_t i = 0; i < n; i += step)
        for (size_t apart : {n / 2, n / 3, n / 4}) {
            // At least 1 apart, as n / 4 is 0 below four points and would pair a point with
            // itself.
            const size_t j = (i + std::max<size_t>(apart, 1)) % n;
            const cv::Point2d d = points[j] - points[i];
            const double len = std::hypot(d.x, d.y);
            if (len < 1e-9)
                continue;
            const StraightLine hypothesis{points[i], d * (1.0 / len)};
            const size_t near = count_within(points, hypothesis, inlier_distance);
            // Strictly more, so the earliest pair wins a tie.
            if (near > best) {
                best = near;
                best_line = hypothesis;
            }
        }
    if (best < min_inliers)
        return false;
    return refine_line(points, best_line, inlier_distance, min_inliers, out, inliers);
}

bool refine_line(const std::vector<cv::Point2d> &points, const StraightLine &start, double inlier_distance,
                 size_t min_inliers, StraightLine &out, std::vector<size_t> *inliers)
{
    min_inliers = std::max<size_t>(min_inliers, 2);
    std::vector<size_t> kept = points_within(points, start, inlier_distance);
    if (kept.size() < min_inliers)
        return false;
    StraightLine line;
    if (!fit_line_tls(pick(points, kept), line))
        return false;
    double band = inlier_distance;
    for (int round = 0; round < 4; ++round) {
        // Selected from the full list, so a point dropped in one round can return in the next.
        std::vector<size_t> near = points_within(points, line, band);
        if (near.size() < min_inliers)
            return false;
        StraightLine again;
        if (!fit_line_tls(pick(points, near), again))
            return false;
        line = again;
        double sum2 = 0;
        for (size_t i : near)
            sum2 += line.distance(points[i]) * line.distance(points[i]);
        // An RMS of 0.05 gives 0.15, raised to 0.3. std::clamp needs ordered bounds, so
        // inlier_distance must not be below kLeastBand.
        band = std::clamp(3 * std::sqrt(sum2 / double(near.size())), kLeastBand, inlier_distance);
        kept = std::move(near);
    }
    out = line;
    if (inliers)
        *inliers = std::move(kept);
    return true;
}

bool intersect(const StraightLine &a, const StraightLine &b, cv::Point2d &at)
{
    // For unit directions this is the sine of the angle between the lines.
    const double cross = a.dir.x * b.dir.y - a.dir.y * b.dir.x;
    if (std::abs(cross) < 0.05)
        return false;
    const cv::Point2d d = b.point - a.point;
    // From (0,0) along x to a line through (3,5) along y, t is 3 and the crossing (3,0).
    const double t = (d.x * b.dir.y - d.y * b.dir.x) / cross;
    at = a.at(t);
    return true;
}

StraightLine mean_line(const std::vector<StraightLine> &lines)
{
    if (lines.empty())
        return StraightLine();
    cv::Point2d dir(0, 0), point(0, 0);
    for (const StraightLine &l : lines) {
        // Opposite directions describe the same line and would cancel. Once turned, the sum is at
        // least as long as the first direction, so the division below is sound.
        dir += l.dir.dot(lines.front().dir) >= 0 ? l.dir : -l.dir;
        point += l.point;
    }
    dir *= 1.0 / std::hypot(dir.x, dir.y);
    point *= 1.0 / double(lines.size());
    // The mean point lies at the mean of the lines' distances along the
    // common normal.
    return StraightLine{point, dir};
}

} // namespace orv
