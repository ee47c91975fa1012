/*
 * Refines candidate poses at one pyramid level by a local search around each, then thins the
 * result. track_level maps the positions into this level's pixels and prepares the gradient field
 * around all of them before parallel workers read it through best_around. Each search places the
 * model once per angle and scale and scores that placement at every position of the window. It
 * runs with a lowered floor; the full floor, the duplicate test and the count limit apply
 * afterwards, to the list sorted by score.
 */
#include "track/tracking.h"

#include "parallel.h"
#include "track/pose_score.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Bounds the neighbourhoods scanned per candidate, so a search that keeps finding its best on the
// border still ends.
constexpr int kMaxRounds = 4;
// The neighbourhood is explored below the floor, so that a pose just under
// it can still climb towards the best one; the floor applies to the result.
constexpr float kExploreShare = 0.8f;

// Clamping can make neighbours coincide. The values ascend, so comparing with the last one kept is
// enough: v = 0, step 1, range 0 to 10 gives {0, 1}. A zero step gives v alone.
std::vector<double> neighbours(double v, double step, double lo, double hi, bool clamp)
{
    std::vector<double> out;
    for (double c : {v - step, v, v + step}) {
        if (clamp)
            c = std::clamp(c, lo, hi);
        if (out.empty() || std::abs(out.back() - c) > 1e-12)
            out.push_back(c);
    }
    return out;
}

Candidate best_around(const cv::Mat &field, const LevelModel &model, const Candidate &start, int cx, int cy,
                      int window, double angle_step, double scale_step, const TrackLimits &limits, float floor)
{
    Candidate best = start;
    best.score = -1;
    float best_abs = -1;
    PlacedPoints placed;
    const double ratio = 1 + scale_step;
    Pose centre{double(cx), double(cy), start.pose.angle, start.pose.scale};
    // A coarse pose may be off by more than one step; while the best lies
    // on the border of the neighbourhood, move the neighbourhood there.
    for (int round = 0; round < kMaxRounds; ++round) {
        const std::vector<double> angles = neighbours(centre.angle, angle_step, limits.angle_min, limits.angle_max,
                                                      !limits.full_circle);
        // Scale steps are ratios, not differences, so the border test further down compares
        // logarithms.
        std::vector<double> scales;
        for (double s : {centre.scale / ratio, centre.scale, centre.scale * ratio}) {
            s = std::clamp(s, limits.scale_min, limits.scale_max);
            if (scales.empty() || std::abs(scales.back() - s) > 1e-12)
                scales.push_back(s);
        }
        const float before = best_abs;
        for (double s : scales) {
            for (double a : angles) {
                place_points(model.points, a, s, placed);
                for (int y = int(centre.y) - window; y <= int(centre.y) + window; ++y) {
                    for (int x = int(centre.x) - window; x <= int(centre.x) + window; ++x) {
                        // The gate rises with the best score, so score_at can abandon poses that
                        // cannot beat it. A value cut short lies below the gate and therefore
                        // cannot replace a best that has reached the floor.
                        const float gate = std::max(floor, best_abs);
                        const float v = score_at(field, placed, x, y, limits.polarity, gate);
                        const float mag = limits.polarity ? v : std::abs(v);
                        if (mag > best_abs) {
                            best_abs = mag;
                            best.pose = Pose{double(x), double(y), a, s};
                            best.score = mag;
                            best.sign = v < 0 ? -1 : 1;
                        }
                    }
                }
            }
        }
        // A moved neighbourhood overlaps the previous one; without a strict gain there is nothing
        // further to climb.
        if (best_abs < floor || best_abs <= before)
            break;
        const bool edge = std::abs(best.pose.angle - centre.angle) > 0.5 * angle_step
                          || std::abs(std::log(best.pose.scale / centre.scale)) > 0.5 * std::log(ratio)
                          || std::abs(best.pose.x - centre.x) >= window || std::abs(best.pose.y - centre.y) >= window;
        if (!edge)
            break;
        centre = best.pose;
    }
    return best;
}

} // namespace

std::vector<Candidate> track_level(UnitGradient &gradient, const LevelModel &model, std::vector<Candidate> cands,
                                   bool same_level, int window, double angle_step, double scale_step,
                                   const TrackLimits &limits, float floor, size_t max_count, size_t narrow_from)
{
    const int factor = same_level ? 1 : 2;
    std::vector<cv::Point> centres(cands.size());
    for (size_t i = 0; i < cands.size(); ++i) {
        centres[i] = cv::Point(int(std::lround(cands[i].pose.x * factor)), int(std::lround(cands[i].pose.y * factor)));
        // Covers the model at its largest scale plus the window: radius 30, scale 1.25 and window
        // 2 give 38 + 2 + 2 = 42, a square of 85 pixels.
        const int reach = int(std::ceil(model.radius * limits.scale_max)) + window + 2;
        gradient.ensure(cv::Rect(centres[i].x - reach, centres[i].y - reach, 2 * reach + 1, 2 * reach + 1));
    }
    const cv::Mat &field = gradient.field();
    std::vector<Candidate> moved(cands.size());
    // Each index writes its own slot of `moved`, so no lock is needed and the order does not
    // depend on scheduling.
    orv::parallel_for(cv::Range(0, int(cands.size())), [&](const cv::Range &r) {
        for (int i = r.start; i < r.end; ++i)
            moved[size_t(i)] = best_around(field, model, cands[size_t(i)], centres[size_t(i)].x,
                                           centres[size_t(i)].y, size_t(i) < narrow_from ? window : 1,
                                           angle_step, scale_step, limits,
                                           kExploreShare * floor);
    });

    // Strongest first lets the loop below keep the best of each cluster; the stable sort keeps
    // ties in input order.
    std::stable_sort(moved.begin(), moved.end(),
                     [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
    std::vector<Candidate> out;
    for (const Candidate &c : moved) {
        if (c.score < floor || out.size() >= max_count)
            continue;
        bool duplicate = false;
        for (const Candidate &o : out) {
            const double dx = o.pose.x - c.pose.x, dy = o.pose.y - c.pose.y;
            double da = std::abs(o.pose.angle - c.pose.angle);
            da = std::min(da, 2 * CV_PI - da);
            // Scale is not compared, so poses differing only in scale merge into the stronger.
            // Offsets (1, 1) give 2 and count as close; (2, 1) gives 5 and does not.
            if (dx * dx + dy * dy <= 4.0 && da <= 2.5 * angle_step) {
                duplicate = true;
                break;
            }
        }
        if (!duplicate)
            out.push_back(c);
    }
    return out;
}

} // namespace orv
