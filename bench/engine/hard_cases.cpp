/*
 * Measures how often and how exactly the matcher finds one object in rendered scenes whose pose is
 * known. run_hard_cases hands a Setup and a base seed to run_setup, which draws a pose per scene,
 * renders it, searches over a full turn and compares the result with the truth. Only matches
 * within tight limits of position, angle and scale count as found, so a confident match elsewhere
 * is a miss. The final loop turns the question round and counts matches in scenes that hold no
 * object.
 */
#include "hard_cases.h"

#include "bench_util.h"
#include "synthetic_scene.h"

#include <angles.h>
#include <shape_matcher.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

namespace {

const cv::Size kImage(1292, 964);

struct Setup
{
    cv::Size templ;
    double scale_lo = 1, scale_hi = 1; // of the instances, and the range searched
    double occlusion = 0;              // share of the width covered by clutter
    double outside = 0;                // share of the part beyond the picture's border
};

// Share of an instance's rectangle that lies outside the picture, counted
// on a grid a quarter pixel fine.
double share_outside(cv::Size templ, cv::Point2d centre, double angle_deg, double scale, cv::Size image)
{
    const cv::RotatedRect box(cv::Point2f(centre), cv::Size2f(float(templ.width * scale), float(templ.height * scale)),
                              float(angle_deg));
    const cv::Rect bound = box.boundingRect();
    constexpr int kFine = 4;
    // The spare kFine rows and columns keep corners that round onto the far edge of the bound
    // inside the mask.
    cv::Mat mask = cv::Mat::zeros(bound.height * kFine + kFine, bound.width * kFine + kFine, CV_8U);
    cv::Point2f corners[4];
    box.points(corners);
    std::vector<cv::Point> poly;
    for (const cv::Point2f &p : corners)
        poly.emplace_back(cvRound((p.x - bound.x) * kFine), cvRound((p.y - bound.y) * kFine));
    cv::fillConvexPoly(mask, poly, cv::Scalar(255));
    // The picture's rectangle in mask cells: with bound.x = -10 it starts at column 40. Clipping
    // it to the mask is required, since taking a submatrix beyond a cv::Mat's bounds throws.
    const cv::Rect inside = (cv::Rect(-bound.x * kFine, -bound.y * kFine, image.width * kFine, image.height * kFine)
                             & cv::Rect(0, 0, mask.cols, mask.rows));
    const double all = cv::countNonZero(mask);
    const double in = inside.empty() ? 0 : cv::countNonZero(mask(inside));
    return all > 0 ? 1 - in / all : 0;
}

// A centre that puts `share` of the instance beyond one border of the
// picture, chosen by `rng`.
cv::Point2d centre_over_border(cv::RNG &rng, cv::Size templ, double angle, double scale, double share, cv::Size image)
{
    const int side = rng.uniform(0, 4);
    // Staying between 30 and 70 % of the side's length keeps a small part away from the picture's
    // corners, so only one border cuts it.
    const double along = rng.uniform(0.3, 0.7);
    auto place = [&](double depth) { // depth: centre's distance inside the border
        switch (side) {
        case 0: return cv::Point2d(depth, along * image.height);
        case 1: return cv::Point2d(image.width - 1 - depth, along * image.height);
        case 2: return cv::Point2d(along * image.width, depth);
        default: return cv::Point2d(along * image.width, image.height - 1 - depth);
        }
    };
    // Bisection over the depth: at lo the centre is half a diagonal outside and the part is gone,
    // at hi it is half a diagonal inside and the part is whole. For 64x40 at scale 1 that is -37.7
    // to 37.7 px. The share falls as the depth grows, so hi keeps a share no greater than the one
    // asked for, and hi is what is returned.
    double lo = -0.5 * std::hypot(templ.width, templ.height) * scale, hi = -lo;
    for (int i = 0; i < 30; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (share_outside(templ, place(mid), angle, scale, image) > share)
            lo = mid;
        else
            hi = mid;
    }
    return place(hi);
}

struct Outcome
{
    int tried = 0, found = 0;
    Stats pos, time;
};

Outcome run_setup(const Setup &setup, int scenes, std::uint64_t base_seed)
{
    orv::SearchParams params;
    params.angle_min = -180;
    params.angle_max = 180;
    params.scale_min = setup.scale_lo;
    params.scale_max = setup.scale_hi;
    orv::ShapeMatcher matcher;
    Outcome out;
    for (int i = 0; i < scenes; ++i) {
        const std::uint64_t seed = mix(base_seed + std::uint64_t(i));
        cv::RNG rng(seed);
        const cv::Mat source = orv_test::make_object_source(setup.templ, seed + 1);
        orv_test::SceneSpec spec;
        spec.seed = seed;
        spec.angle_deg = rng.uniform(-180.0, 180.0);
        spec.scale = rng.uniform(setup.scale_lo, setup.scale_hi);
        spec.occlusion = setup.occlusion;
        if (setup.outside > 0) {
            spec.centre = centre_over_border(rng, setup.templ, spec.angle_deg, spec.scale, setup.outside, kImage);
        } else {
            // Half the diagonal is the furthest a corner reaches at any angle; 4 px more keep the
            // part off the border. A 64x40 part at scale 1 gets 41.7 px.
            const double half = 0.5 * spec.scale * std::hypot(setup.templ.width, setup.templ.height) + 4;
            spec.centre = cv::Point2d(rng.uniform(half, kImage.width - half), rng.uniform(half, kImage.height - half));
        }
        const cv::Mat image = orv_test::render_scene(orv_test::make_background(kImage, seed + 2), source, spec);
        const cv::Mat temp = orv_test::template_from_source(source);
        // Done before the clock starts, so that this work stays out of the search time.
        matcher.prepare(temp, params, image.size());
        orv::MatchResult r;
        const auto t0 = Clock::now();
        const bool found = matcher.find(temp, image, params, r);
        out.time.add(ms_since(t0));
        ++out.tried;
        const double d = std::hypot(r.centre.x - spec.centre.x, r.centre.y - spec.centre.y);
        // The angle difference is wrapped because 179.8 and -179.9 deg are 0.3 deg apart, not
        // 359.7. The scale is compared as a ratio, within 1 %.
        if (found && d <= 1 && std::abs(orv::wrap_degrees(r.angle - spec.angle_deg)) <= 0.5
            && std::abs(r.scale / spec.scale - 1) <= 0.01) {
            ++out.found;
            // Errors of misses are left out, so the rms cannot exceed 1 px; the time above covers
            // every search.
            out.pos.add(d);
        } else if (getenv("HARD_DBG")) {
            const orv::SearchResult sr = matcher.search(temp, image, params);
            std::printf("    miss %d: truth (%.1f, %.1f) %.1f deg x%.3f; %s (%.1f, %.1f) %.1f deg x%.3f score %.3f best %.3f\n", i,
                        spec.centre.x, spec.centre.y, spec.angle_deg, spec.scale, found ? "found" : "none", r.centre.x,
                        r.centre.y, r.angle, r.scale, r.score, sr.best_score);
        }
    }
    return out;
}

double percent(const Outcome &o)
{
    return o.tried ? 100.0 * o.found / o.tried : 0;
}

void print_line(const char *what, const Outcome &o, const char *target)
{
    std::printf("  %-44s found %5.1f %% (%d/%d), pos rms %.3f px, median %.2f ms   target: %s\n", what, percent(o),
                o.found, o.tried, o.pos.rms(), o.time.quantile(0.5), target);
    std::fflush(stdout);
}

} // namespace

void run_hard_cases(int scenes)
{
    cv::setNumThreads(1);
    std::printf("\n== hard cases, +-180, 1292x964, textured, 1 core, %d scenes each ==\n", scenes);

    // The base seeds lie 1000 apart, so the cases draw from separate seeds as long as `scenes` is
    // at most 1000.
    print_line("64x40, 30 % covered by clutter", run_setup({{64, 40}, 1, 1, 0.3, 0}, scenes, 1000), ">= 97 %");
    print_line("64x40, 40 % covered by clutter", run_setup({{64, 40}, 1, 1, 0.4, 0}, scenes, 2000), ">= 90 %");
    print_line("200x200, 30 % covered by clutter", run_setup({{200, 200}, 1, 1, 0.3, 0}, scenes, 3000), ">= 99 %");

    const Outcome normal = run_setup({{64, 40}}, scenes, 4000);
    const Outcome small = run_setup({{32, 20}}, scenes, 5000);
    print_line("64x40 (for the time below)", normal, "about 6 ms");
    print_line("32x20", small, ">= 98 %, pos rms <= 0.08 px, time <= 2x 64x40");
    std::printf("  %-44s %.2f\n", "32x20 time / 64x40 time", small.time.quantile(0.5) / normal.time.quantile(0.5));

    print_line("64x40 instances at 50-60 %", run_setup({{64, 40}, 0.5, 0.6, 0, 0}, scenes, 6000), ">= 95 %");
    print_line("200x200 instances at 38-42 %", run_setup({{200, 200}, 0.38, 0.42, 0, 0}, scenes, 7000), ">= 95 %");

    print_line("64x40, 20 % beyond the border", run_setup({{64, 40}, 1, 1, 0, 0.2}, scenes, 8000), "");
    print_line("64x40, 30 % beyond the border", run_setup({{64, 40}, 1, 1, 0, 0.3}, scenes, 9000), ">= 95 %");

    // Object-free scenes: both polarities, as the main run counts them.
    orv::SearchParams params;
    params.angle_min = -180;
    params.angle_max = 180;
    orv::ShapeMatcher matcher;
    int alarms = 0, searches = 0;
    // Each scene is searched with both polarities, so `scenes` = 250 gives 1000 scenes and the
    // 2000 searches the target is stated for.
    for (int i = 0; i < 4 * scenes; ++i) {
        const std::uint64_t seed = mix(10000 + std::uint64_t(i));
        const cv::Mat empty = orv_test::make_background(kImage, seed);
        // The template's object is not drawn into the scene, so a match of any kind is a false
        // alarm.
        const cv::Mat temp = orv_test::template_from_source(orv_test::make_object_source({64, 40}, seed + 5));
        for (bool polarity : {true, false}) {
            params.polarity = polarity;
            orv::MatchResult r;
            alarms += matcher.find(temp, empty, params, r);
            ++searches;
        }
    }
    std::printf("  %-44s %d in %d searches   target: <= 2 in 2000\n", "64x40 false alarms, object-free scenes", alarms,
                searches);
    std::fflush(stdout);
}

} // namespace bench
