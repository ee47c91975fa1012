/*
 * Ranks coarse candidates again by how closely the better-matching side of the model fits. The
 * model's points are ordered once along four axes in its own frame, so the orders hold at any
 * rotation and scale. Each candidate's pose is turned back into a grid index, its point offsets
 * are fetched or built, and running sums along the orders find the best half or more. Both entry
 * points share this scoring and only read the response maps.
 */
#include "scan/partial_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace orv {

namespace {

constexpr int kAxes = 4; // cut lines every 45 degrees, each from either side

// Per axis of the model's own frame, its points ordered along it.
struct CutOrders
{
    std::array<std::vector<int>, kAxes> order;
};

CutOrders cut_orders(const LevelModel &model)
{
    CutOrders c;
    const int n = int(model.points.size());
    for (int a = 0; a < kAxes; ++a) {
        // 0, 45, 90 and 135 degrees; the four opposite bearings come from the suffix sums in
        // support_at.
        const double t = CV_PI * a / kAxes;
        const double ux = std::cos(t), uy = std::sin(t);
        std::vector<double> along(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            along[size_t(i)] = ux * model.points[size_t(i)].x + uy * model.points[size_t(i)].y;
        std::vector<int> &o = c.order[size_t(a)];
        o.resize(size_t(n));
        std::iota(o.begin(), o.end(), 0);
        std::stable_sort(o.begin(), o.end(), [&](int p, int q) { return along[size_t(p)] < along[size_t(q)]; });
    }
    return c;
}

// Offsets of the model's points at one pose of the grid.
void pose_offsets(const ResponseMaps &maps, const LevelModel &model, const PoseGrid &grid, int pose_index,
                  std::vector<std::int64_t> &off)
{
    off.resize(model.points.size());
    point_offsets(maps, model, grid.angles[size_t(pose_index) % grid.angles.size()],
                  grid.scales[size_t(pose_index) / grid.angles.size()], off.data());
}

// The best cut's sum of (response - half the most) at one position.
int support_at(const ResponseMaps &maps, const CutOrders &cuts, const std::vector<std::int64_t> &off, int x, int y,
               std::vector<int> &weight)
{
    const int n = int(off.size());
    const std::uint8_t *at = maps.origin(0) + std::int64_t(y) * maps.stride + x;
    weight.resize(size_t(n));
    int total = 0;
    for (int i = 0; i < n; ++i) {
        // Responses 4, 2 and 0 become +2, 0 and -2, so leaving out a badly matching band raises
        // the sum.
        weight[size_t(i)] = int(at[off[size_t(i)]]) - kMaxResponse / 2;
        total += weight[size_t(i)];
    }
    const int half = (n + 1) / 2;
    // Starting from the whole model lets an uncut pose win. With weights 2, 2, 2, -2 along an axis
    // the total is 4, but keeping the first three gives 6, a support of 6 / (2 * 4) = 0.75.
    int best = total;
    for (const std::vector<int> &order : cuts.order) {
        int prefix = 0;
        for (int j = 0; j < n; ++j) {
            prefix += weight[size_t(order[size_t(j)])];
            const int kept = j + 1;
            if (kept >= half)
                best = std::max(best, prefix);
            if (n - kept >= half)
                best = std::max(best, total - prefix);
        }
    }
    return best;
}

} // namespace

float partial_support(const ResponseMaps &maps, const LevelModel &model, const PoseGrid &grid, int pose_index, int x,
                      int y)
{
    const int n = int(model.points.size());
    if (n == 0)
        return 0;
    // Orders and offsets are rebuilt on every call; for many candidates partially_supported shares
    // them.
    std::vector<std::int64_t> off;
    pose_offsets(maps, model, grid, pose_index, off);
    std::vector<int> weight;
    return float(support_at(maps, cut_orders(model), off, x, y, weight)) / float(kMaxResponse / 2 * n);
}

std::vector<Candidate> partially_supported(const ResponseMaps &maps, const LevelModel &model, const PoseGrid &grid,
                                           const std::vector<Candidate> &pool, size_t count)
{
    if (model.points.empty() || pool.empty() || count == 0)
        return {};
    const CutOrders cuts = cut_orders(model);
    // Candidates share the grid's few poses.
    std::vector<std::vector<std::int64_t>> offsets(grid.angles.size() * grid.scales.size());
    std::vector<int> weight;
    std::vector<std::pair<int, size_t>> ranked; // support, index in the pool
    ranked.reserve(pool.size());
    for (size_t i = 0; i < pool.size(); ++i) {
        const Candidate &c = pool[i];
        // Both searches need ascending grids; a candidate beyond the last angle or scale is
        // skipped.
        const auto a = std::lower_bound(grid.angles.begin(), grid.angles.end(), c.pose.angle);
        const auto s = std::lower_bound(grid.scales.begin(), grid.scales.end(), c.pose.scale);
        if (a == grid.angles.end() || s == grid.scales.end())
            continue;
        // The numbering pose_offsets takes apart again: with 36 angles, scale 2 and angle 3 give 2
        // * 36 + 3 = 75.
        const int k = int(s - grid.scales.begin()) * int(grid.angles.size()) + int(a - grid.angles.begin());
        std::vector<std::int64_t> &off = offsets[size_t(k)];
        // Empty means not built yet, as the model has at least one point here.
        if (off.empty())
            pose_offsets(maps, model, grid, k, off);
        ranked.emplace_back(support_at(maps, cuts, off, int(c.pose.x), int(c.pose.y), weight), i);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &p, const auto &q) { return p.first > q.first; });
    std::vector<Candidate> out;
    for (size_t i = 0; i < ranked.size() && out.size() < count; ++i)
        out.push_back(pool[ranked[i].second]);
    return out;
}

} // namespace orv
