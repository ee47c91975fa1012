/*
 * Scores a model at the positions of a level under each pose of an angle and scale grid, and turns
 * the strongest local maxima into candidates. point_offsets reduces a pose to one byte offset per
 * model point, so that scoring a position is a sum of bytes. The row scanner leaves the best score
 * and its pose per position in two arrays, which must be complete before the peak search reads
 * neighbours across rows. Peaks are then sorted, thinned by spacing and topped up with border
 * positions.
 */
#include "scan/coarse_search.h"

#include "parallel.h"
#include "scan/coarse_rows.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orv {

double step_for_radius(double radius)
{
    return std::clamp(1.0 / std::max(radius, 1.0), 0.002, 0.35);
}

std::vector<double> angle_grid(double lo, double hi, double step, bool periodic)
{
    const double span = hi - lo;
    if (periodic) {
        // The divisor is n, so the last value stops one step short of `hi`, which is the same
        // direction as `lo`. A full turn at step 0.35 gives ceil(17.95) = 18 values about 0.349
        // apart.
        const int n = std::max(1, int(std::ceil(span / step)));
        std::vector<double> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            v[size_t(i)] = lo + span * i / n;
        return v;
    }
    if (span <= 0)
        return {lo};
    // Both ends are included, hence the one more: a span of 1 at step 0.35 gives 4 values 0.333
    // apart.
    const int n = int(std::ceil(span / step)) + 1;
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = lo + span * i / (n - 1);
    return v;
}

std::vector<double> scale_grid(double lo, double hi, double step)
{
    if (hi <= lo)
        return {lo};
    // `lo` must be above 0 for the logarithm. From 0.8 to 1.2 at step 0.1 this makes 0.405 /
    // 0.0953, rounded up to 5 intervals and so 6 scales, each about 1.084 times the one before.
    // They ascend, which coarse_search uses when it takes the last as the largest.
    const double ratio = std::log(hi / lo);
    const int n = int(std::ceil(ratio / std::log1p(step))) + 1;
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = lo * std::exp(ratio * i / (n - 1));
    return v;
}

void point_offsets(const ResponseMaps &maps, const LevelModel &model, double angle, double scale,
                   std::int64_t *offsets)
{
    const double c = std::cos(angle), sn = std::sin(angle);
    for (size_t i = 0; i < model.points.size(); ++i) {
        const ModelPoint &p = model.points[i];
        const long ox = std::lround(scale * (c * p.x - sn * p.y));
        const long oy = std::lround(scale * (sn * p.x + c * p.y));
        // The edge direction turns with the pose, so the bin picks which map the point reads. A
        // point in bin 3, two rows up and five columns right gets 3 * map_size - 2 * stride + 5;
        // offsets within bin 0 may be negative.
        const int bin = direction_bin(std::atan2(p.dy, p.dx) + angle, maps.bins);
        offsets[i] = std::int64_t(bin) * std::int64_t(maps.map_size) + std::int64_t(oy) * maps.stride + ox;
    }
}

namespace {

constexpr int kMaxScore = 255; // coarse sums are bytes
// One candidate in this many may be added for parts over the border.
constexpr size_t kBorderShare = 6;

// `pose` counts angles fastest: with 36 angles, pose 75 is angle 75 % 36 = 3 and scale 75 / 36 =
// 2.
struct Hit
{
    int score;
    int y, x;
    int pose;
};

} // namespace

std::vector<Candidate> coarse_search(const ResponseMaps &maps, const LevelModel &model, const PoseGrid &grid,
                                     float min_score, int spacing, size_t max_count, const Deadline *deadline,
                                     cv::Rect positions, std::vector<Candidate> *rest, size_t rest_count)
{
    if (rest)
        rest->clear();
    const int n = int(model.points.size());
    const int poses = int(grid.angles.size() * grid.scales.size());
    if (n == 0 || poses == 0)
        return {};

    // Per pose, each point's byte offset from the position's own byte.
    std::vector<std::int64_t> offsets(size_t(poses) * size_t(n));
    orv::parallel_for(cv::Range(0, poses), [&](const cv::Range &range) {
        for (int k = range.start; k < range.end; ++k)
            point_offsets(maps, model, grid.angles[size_t(k) % grid.angles.size()],
                          grid.scales[size_t(k) / grid.angles.size()], &offsets[size_t(k) * size_t(n)]);
    });

    const int w = maps.width;
    const int h = maps.height;
    // The scanner works in whole steps, so rows of the score arrays are padded to hold the last
    // one. Columns from `w` on are never taken as peaks or neighbours.
    const int wide = (w + kScanStep - 1) / kScanStep * kScanStep;
    // 50 points at 0.5 need 100 of 200, so the floor filled in below is 99. The 1e-6 keeps
    // rounding error from lifting a whole number to the next, and the minimum of 1 keeps threshold
    // - 1 from going negative.
    const int threshold = std::max(1, int(std::ceil(min_score * kMaxResponse * n - 1e-6)));
    std::vector<std::uint8_t> best(size_t(wide) * size_t(h), std::uint8_t(threshold - 1));
    std::vector<std::int32_t> best_pose(size_t(wide) * size_t(h), -1);
    const std::uint8_t *origin = maps.origin(0);

    const cv::Rect scanned = positions.empty() ? cv::Rect(0, 0, w, h) : positions & cv::Rect(0, 0, w, h);
    const int columns = (scanned.width + kScanStep - 1) / kScanStep * kScanStep;
    // Moves the window left when its rounded width would pass the row's end: were the step 16, w =
    // 70 and a window at x = 68 would give wide = 80, columns = 16 and left = 64.
    const int left = std::max(0, std::min(scanned.x, wide - columns));
    const RowScanner scan_row = row_scanner();
    orv::parallel_for(cv::Range(scanned.y, scanned.br().y), [&](const cv::Range &rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            // Rows left out keep the floor and pose -1, so the peak search finds nothing in them.
            if (deadline && deadline->passed())
                return;
            const size_t at = size_t(y) * wide + size_t(left);
            const RowScan scan{origin + std::int64_t(y) * maps.stride + left, offsets.data(), n, poses, columns,
                               &best[at], &best_pose[at]};
            scan_row(scan);
        }
    });

    // Local maxima only; ties go to the earlier position in raster order.
    // A position below the floor keeps the floor, under every score kept, so
    // it never hides a neighbour. Bands of rows are scanned in parallel and
    // joined in order, so the list is the same as a single raster scan
    // would give.
    const auto peak_at = [&](int y, int x) {
        const int v = best[size_t(y) * wide + size_t(x)];
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int yy = y + dy, xx = x + dx;
                if ((dx == 0 && dy == 0) || yy < 0 || xx < 0 || yy >= h || xx >= w)
                    continue;
                const int u = best[size_t(yy) * wide + size_t(xx)];
                // Of two equal neighbours at x = 10 and 11 the first stays, since its equal comes
                // later, and the second is dropped; without this a plateau would give either
                // several peaks or none.
                const bool before = dy < 0 || (dy == 0 && dx < 0);
                if (u > v || (before && u == v))
                    return false;
            }
        }
        return true;
    };
    constexpr int kPeakBand = 16;
    const int bands = (h + kPeakBand - 1) / kPeakBand;
    std::vector<std::vector<Hit>> band_hits(static_cast<size_t>(bands));
    orv::parallel_for(cv::Range(0, bands), [&](const cv::Range &range) {
        for (int band = range.start; band < range.end; ++band) {
            std::vector<Hit> &found = band_hits[size_t(band)];
            for (int y = band * kPeakBand; y < std::min(h, (band + 1) * kPeakBand); ++y) {
                const size_t r = size_t(y) * wide;
                const auto keep = [&](int x) {
                    if (best_pose[r + size_t(x)] >= 0 && peak_at(y, x))
                        found.push_back({best[r + size_t(x)], y, x, best_pose[r + size_t(x)]});
                };
                int x = 0;
#if CV_SIMD128
                // Inner columns 16 at a time, every neighbour inside the image.
                const std::uint8_t *row = &best[r];
                const std::uint8_t *up = y > 0 ? row - wide : nullptr;
                const std::uint8_t *down = y + 1 < h ? row + wide : nullptr;
                const cv::v_uint8x16 floor = cv::v_setall_u8(std::uint8_t(threshold - 1));
                // Column 0 goes through the scalar test because the loads at x - 1 would start
                // before the row.
                if (w > 0)
                    keep(x++);
                for (; x + 16 < w; x += 16) {
                    const cv::v_uint8x16 c = cv::v_load(row + x);
                    // `>` towards earlier neighbours and `>=` towards later ones is peak_at's tie
                    // rule; a score above the floor stands in for the pose test in `keep`.
                    cv::v_uint8x16 m = (c > floor) & (c > cv::v_load(row + x - 1)) & (c >= cv::v_load(row + x + 1));
                    if (up)
                        m = m & (c > cv::v_load(up + x - 1)) & (c > cv::v_load(up + x)) & (c > cv::v_load(up + x + 1));
                    if (down)
                        m = m & (c >= cv::v_load(down + x - 1)) & (c >= cv::v_load(down + x))
                            & (c >= cv::v_load(down + x + 1));
                    for (unsigned bits = unsigned(cv::v_signmask(m)); bits; bits &= bits - 1) {
                        const int at = x + int(trailingZeros32(bits));
                        found.push_back({best[r + size_t(at)], y, at, best_pose[r + size_t(at)]});
                    }
                }
#endif
                for (; x < w; ++x)
                    keep(x);
            }
        }
    });
    // Strongest first, raster order among equal scores: scores are bytes, so
    // a counting sort does it in one pass.
    std::vector<size_t> first(kMaxScore + 2, 0);
    for (const std::vector<Hit> &found : band_hits)
        for (const Hit &hit : found)
            ++first[size_t(kMaxScore - hit.score) + 1];
    // Turns counts into start positions: two hits at 255 and three at 254 give first[0] = 0,
    // first[1] = 2, first[2] = 5. The last entry becomes the number of hits.
    for (size_t i = 1; i < first.size(); ++i)
        first[i] += first[i - 1];
    std::vector<Hit> hits(first.back());
    for (const std::vector<Hit> &found : band_hits)
        for (const Hit &hit : found)
            hits[first[size_t(kMaxScore - hit.score)]++] = hit;

    std::vector<Candidate> out;
    const int spacing2 = spacing * spacing;
    const auto candidate = [&](const Hit &hit, int score) {
        Candidate c;
        c.pose.x = hit.x;
        c.pose.y = hit.y;
        c.pose.angle = grid.angles[size_t(hit.pose) % grid.angles.size()];
        c.pose.scale = grid.scales[size_t(hit.pose) / grid.angles.size()];
        c.score = float(score) / float(kMaxResponse * n);
        return c;
    };
    const auto take = [&](const Hit &hit, int score) {
        for (const Candidate &c : out) {
            const double dx = c.pose.x - hit.x, dy = c.pose.y - hit.y;
            if (dx * dx + dy * dy < spacing2)
                return;
        }
        out.push_back(candidate(hit, score));
    };
    // Kept outside the loop so the `rest` pass goes on at the first hit not yet tried.
    size_t next = 0;
    for (; next < hits.size() && out.size() < max_count; ++next)
        take(hits[next], hits[next].score);
    if (rest && out.size() >= max_count) {
        // Hits are many and the list long: the positions within `spacing`
        // of one taken are marked rather than compared with every one.
        std::vector<std::uint8_t> taken(size_t(w) * size_t(h), 0);
        const auto mark = [&](int cx, int cy) {
            for (int y = std::max(0, cy - spacing + 1); y < std::min(h, cy + spacing); ++y)
                for (int x = std::max(0, cx - spacing + 1); x < std::min(w, cx + spacing); ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < spacing2)
                        taken[size_t(y) * size_t(w) + size_t(x)] = 1;
        };
        for (const Candidate &c : out)
            mark(int(c.pose.x), int(c.pose.y));
        for (; next < hits.size() && rest->size() < rest_count; ++next) {
            const Hit &hit = hits[next];
            if (taken[size_t(hit.y) * size_t(w) + size_t(hit.x)])
                continue;
            rest->push_back(candidate(hit, hit.score));
            mark(hit.x, hit.y);
        }
    }

    // Every hit had its turn when fewer than max_count were kept.
    if (out.size() < max_count)
        return out;
    // A part partly beyond the border scores less here, where its outside
    // points count 0, than on the finer levels, which score it over what the
    // picture shows (kMinVisible): the best few positions near the border,
    // so scored, are followed besides the others.
    const int reach = int(std::ceil(model.radius * grid.scales.back())) + 1;
    // Back in summed response units to compare with hit.score. `max_count` must be at least 1, or
    // `out` could be empty here.
    const float weakest = out.back().score * float(kMaxResponse * n);
    std::vector<std::pair<int, const Hit *>> border;
    for (const Hit &hit : hits) {
        // Strongest first: the rest cannot beat the weakest kept however
        // much of them lies outside.
        if (float(hit.score) <= kMinVisible * weakest)
            break;
        if (hit.x >= reach && hit.y >= reach && hit.x < w - reach && hit.y < h - reach)
            continue;
        const double a = grid.angles[size_t(hit.pose) % grid.angles.size()];
        const double s = grid.scales[size_t(hit.pose) / grid.angles.size()];
        const double c = std::cos(a), sn = std::sin(a);
        int visible = 0;
        for (const ModelPoint &p : model.points) {
            // Rounded just as in point_offsets, so the points counted visible are the ones whose
            // byte lay inside the image during the scan.
            const long x = hit.x + std::lround(s * (c * p.x - sn * p.y));
            const long y = hit.y + std::lround(s * (sn * p.x + c * p.y));
            visible += x >= 0 && y >= 0 && x < w && y < h;
        }
        if (visible == n)
            continue;
        // A score of 100 with 40 of 50 points visible becomes 100 * 50 / 40 = 125, if kMinVisible
        // is at most 0.8. That lower limit stops a position with few visible points from being
        // raised without bound.
        const double counted = std::max(double(visible), double(kMinVisible) * n);
        border.emplace_back(std::min(kMaxScore, int(std::lround(hit.score * n / counted))), &hit);
    }
    std::stable_sort(border.begin(), border.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    const size_t extra = out.size() + std::max<size_t>(1, max_count / kBorderShare);
    for (const auto &[score, hit] : border) {
        // The raised scores fall, so the first not above the weakest ends the pass. Those added
        // follow weaker ones taken before them, so `out` as a whole need not be sorted by score.
        if (out.size() >= extra || float(score) <= weakest)
            break;
        take(*hit, score);
    }
    return out;
}

} // namespace orv
