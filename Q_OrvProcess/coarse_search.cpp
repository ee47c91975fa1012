/*
 * Scores each position of the top level against each pose of a grid and returns the strongest,
 * well separated peaks. Every pose is first turned into a table of byte offsets, so scoring a
 * position is only adding up bytes. The scan leaves two arrays, the best sum and the pose that
 * gave it, which the peak search then reads. Each parallel step writes only its own poses, rows or
 * bands and ends before the next begins, so no locks are needed and the result does not depend on
 * the number of threads.
 */
#include "coarse_search.h"

#include "parallel.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orv {

std::vector<double> angle_grid(double lo, double hi, double step, bool periodic)
{
    const double span = hi - lo;
    if (periodic) {
        // A range of 360 with step 100 gives 4 values, 0, 90, 180 and 270; the end is left out
        // because it is the same direction as the start. The step must be above zero.
        const int n = std::max(1, int(std::ceil(span / step)));
        std::vector<double> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            v[size_t(i)] = lo + span * i / n;
        return v;
    }
    // Also keeps the division by n - 1 below from dividing by zero: any positive span gives at
    // least two values.
    if (span <= 0)
        return {lo};
    // From 0 to 10 with step 4 this gives 4 values about 3.33 apart, with both ends included.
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
    const double ratio = std::log(hi / lo);
    // Equal steps in the logarithm are equal factors in scale. From 0.9 to 1.1 with step 0.05,
    // 0.2007 / 0.0488 rounds up to 5 intervals, so 6 values, each about 1.041 times the one
    // before. Both lo and step must be positive.
    const int n = int(std::ceil(ratio / std::log1p(step))) + 1;
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = lo * std::exp(ratio * i / (n - 1));
    return v;
}

namespace {

// Must stay 64 while the scan below uses four registers of 16 bytes.
constexpr int kChunk = 64; // bytes of positions summed in registers at once

struct Hit
{
    int score;
    int y, x;
    int pose;
};

} // namespace

std::vector<Candidate> coarse_search(const ResponseMaps &maps, const LevelModel &model, const PoseGrid &grid,
                                     float min_score, int spacing, size_t max_count)
{
    const int n = int(model.points.size());
    const int poses = int(grid.angles.size() * grid.scales.size());
    // Without points the score at the end would divide by zero.
    if (n == 0 || poses == 0)
        return {};

    // Per pose, each point's byte offset from the position's own byte.
    std::vector<std::int64_t> offsets(size_t(poses) * size_t(n));
    orv::parallel_for(cv::Range(0, poses), [&](const cv::Range &range) {
        for (int k = range.start; k < range.end; ++k) {
            // The angle runs fastest in a pose number: with 36 angles, pose 75 is angle 3 at scale
            // 2. The candidates at the end are decoded the same way, so both places must change
            // together.
            const double a = grid.angles[size_t(k) % grid.angles.size()];
            const double s = grid.scales[size_t(k) / grid.angles.size()];
            const double c = std::cos(a), sn = std::sin(a);
            std::int64_t *off = &offsets[size_t(k) * size_t(n)];
            for (int i = 0; i < n; ++i) {
                const ModelPoint &p = model.points[size_t(i)];
                const long ox = std::lround(s * (c * p.x - sn * p.y));
                const long oy = std::lround(s * (sn * p.x + c * p.y));
                // The point's edge direction turns with the pose, so the same point reads a
                // different direction map at another angle.
                const int bin = direction_bin(std::atan2(p.dy, p.dx) + a, maps.bins);
                // Map, row and column are folded into one number, which may be negative; the
                // padding around the maps keeps such reads inside the buffer.
                off[i] = std::int64_t(bin) * std::int64_t(maps.map_size) + std::int64_t(oy) * maps.stride + ox;
            }
        }
    });

    const int w = maps.width;
    const int h = maps.height;
    // Rounded up to whole chunks: a width of 100 is scanned as 128. The extra columns are scored
    // but never looked at by the peak search, and the map rows must be readable that far.
    const int wide = (w + kChunk - 1) / kChunk * kChunk;
    // The small subtraction keeps a product that rounding left just above a whole number from
    // being raised to the next one. The lower bound of 1 keeps the floor below from going under
    // zero.
    const int threshold = std::max(1, int(std::ceil(min_score * kMaxResponse * n - 1e-6)));
    // Starting one below the threshold lets a single "greater than" test serve both as the minimum
    // score and as the search for the maximum.
    std::vector<std::uint8_t> best(size_t(wide) * size_t(h), std::uint8_t(threshold - 1));
    // A pose of -1 marks a position where no pose reached the threshold.
    std::vector<std::int32_t> best_pose(size_t(wide) * size_t(h), -1);
    const std::uint8_t *origin = maps.origin(0);

    orv::parallel_for(cv::Range(0, h), [&](const cv::Range &rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            std::uint8_t *brow = &best[size_t(y) * wide];
            std::int32_t *prow = &best_pose[size_t(y) * wide];
            const std::uint8_t *row = origin + std::int64_t(y) * maps.stride;
            for (int k = 0; k < poses; ++k) {
                const std::int64_t *off = &offsets[size_t(k) * size_t(n)];
                for (int x0 = 0; x0 < wide; x0 += kChunk) {
#if CV_SIMD128
                    cv::v_uint8x16 a0 = cv::v_setzero_u8(), a1 = a0, a2 = a0, a3 = a0;
                    for (int i = 0; i < n; ++i) {
                        const std::uint8_t *p = row + off[i] + x0;
                        // Sums stick at 255, so the point count times kMaxResponse must fit in a
                        // byte for strong scores to stay distinct.
                        a0 += cv::v_load(p); // saturating byte adds
                        a1 += cv::v_load(p + 16);
                        a2 += cv::v_load(p + 32);
                        a3 += cv::v_load(p + 48);
                    }
                    const cv::v_uint8x16 acc[4] = {a0, a1, a2, a3};
                    for (int j = 0; j < 4; ++j) {
                        const cv::v_uint8x16 old = cv::v_load(brow + x0 + 16 * j);
                        // Most of the work is avoided when no lane improves. The comparison is
                        // strict, so among equal sums the lowest pose number stays.
                        if (!cv::v_check_any(acc[j] > old))
                            continue;
                        std::uint8_t lanes[16];
                        cv::v_store(lanes, acc[j]);
                        for (int l = 0; l < 16; ++l) {
                            const int x = x0 + 16 * j + l;
                            if (lanes[l] > brow[x]) {
                                brow[x] = lanes[l];
                                prow[x] = k;
                            }
                        }
                    }
#else
                    for (int x = x0; x < x0 + kChunk; ++x) {
                        int sum = 0;
                        for (int i = 0; i < n; ++i)
                            sum += row[off[i] + x];
                        if (sum > brow[x]) {
                            brow[x] = std::uint8_t(sum);
                            prow[x] = k;
                        }
                    }
#endif
                }
            }
        }
    });

    // Local maxima only; ties go to the earlier position in raster order.
    // Bands of rows are scanned in parallel and joined in order, so the list
    // is the same as a single raster scan would give.
    constexpr int kPeakBand = 16;
    const int bands = (h + kPeakBand - 1) / kPeakBand;
    std::vector<std::vector<Hit>> band_hits(static_cast<size_t>(bands));
    orv::parallel_for(cv::Range(0, bands), [&](const cv::Range &range) {
        for (int band = range.start; band < range.end; ++band) {
            std::vector<Hit> &found = band_hits[size_t(band)];
            for (int y = band * kPeakBand; y < std::min(h, (band + 1) * kPeakBand); ++y) {
                for (int x = 0; x < w; ++x) {
                    const size_t i = size_t(y) * wide + size_t(x);
                    if (best_pose[i] < 0)
                        continue;
                    const int v = best[i];
                    bool peak = true;
                    for (int dy = -1; peak && dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int yy = y + dy, xx = x + dx;
                            if ((dx == 0 && dy == 0) || yy < 0 || xx < 0 || yy >= h || xx >= w)
                                continue;
                            const size_t j = size_t(yy) * wide + size_t(xx);
                            if (best_pose[j] < 0)
                                continue;
                            // Of two equal neighbours at x 10 and 11, the one at 10 is kept,
                            // because 11 does not come before it, and 11 is dropped. Without this
                            // rule both would be listed.
                            const bool before = dy < 0 || (dy == 0 && dx < 0);
                            if (best[j] > v || (before && best[j] == v)) {
                                peak = false;
                                break;
                            }
                        }
                    }
                    if (peak)
                        found.push_back({v, y, x, best_pose[i]});
                }
            }
        }
    });
    std::vector<Hit> hits;
    for (const std::vector<Hit> &found : band_hits)
        hits.insert(hits.end(), found.begin(), found.end());
    // A stable sort keeps equal scores in raster order, so the choice made below is repeatable.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.score > b.score; });

    std::vector<Candidate> out;
    const int spacing2 = spacing * spacing;
    for (const Hit &hit : hits) {
        if (out.size() >= max_count)
            break;
        bool near = false;
        for (const Candidate &c : out) {
            const double dx = c.pose.x - hit.x, dy = c.pose.y - hit.y;
            // Stronger hits are placed first, so a near one loses to a better one. With spacing 4,
            // an offset of (3, 2) gives 13 < 16 and is dropped, while (4, 0) gives 16 and is kept.
            if (dx * dx + dy * dy < spacing2) {
                near = true;
                break;
            }
        }
        if (near)
            continue;
        Candidate c;
        c.pose.x = hit.x;
        c.pose.y = hit.y;
        c.pose.angle = grid.angles[size_t(hit.pose) % grid.angles.size()];
        c.pose.scale = grid.scales[size_t(hit.pose) / grid.angles.size()];
        // Divided by the highest sum the model can reach, which brings the score back to the 0 to
        // 1 scale of min_score.
        c.score = float(hit.score) / float(kMaxResponse * n);
        out.push_back(c);
    }
    return out;
}

} // namespace orv
