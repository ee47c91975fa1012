// Accuracy, robustness and speed of the shape matcher on synthetic scenes
// with known poses (fixed seeds), beside OpenCV's matchTemplate
// (TM_CCOEFF_NORMED) run over the same angle and scale grid. Four classes
// of template: textured, flat-grey parts, black-and-white parts and drawn
// fiducials (the last three with sharp step edges).
//
//   orv_engine_bench            full run (some minutes), summary table last
//   orv_engine_bench --quick    fewer scenes, same table
//   options: --case N (only case N, 0..4), --class NAME (textured, flat,
//            binary or fiducial), --verbose (list every miss and false
//            alarm), --speed (only the model build and search times),
//            --instances (only twelve copies in one picture),
//            --ranges (only the wide scale ranges), --range-bands (only
//            the success per scale band of the wide ranges), --scenes N
//            (clean scenes per band, default 30, 10 with --quick),
//            --threads N (threads for the ranges and bands, default 1),
//            --photos DIR (only patches of the photographs in DIR),
//            --sizes (only instances smaller and larger than the template),
//            --hard (only the hard cases beside their targets: hidden,
//            small, over the border, false alarms),
//            --options (only the search region, time limit, coverage of a
//            hidden part and don't-care mask),
//            --huge (only the searches far beyond a camera's picture, with
//            their time and peak memory),
//            --modes (only the positioning modes 2..5 on alignment marks;
//            --scenes N scenes per row, default 30, 8 with --quick),
//            --mode-pictures DIR (the README's pictures of the modes)
//   A full run ends with the instances, the ranges and the bands.

#include "bench_util.h"
#include "drawn_objects.h"
#include "hard_cases.h"
#include "huge_bench.h"
#include "instances_bench.h"
#include "modes_bench.h"
#include "options_bench.h"
#include "photo_bench.h"
#include "range_bands.h"
#include "range_bench.h"
#include "sizes_bench.h"
#include "synthetic_scene.h"

#include <angles.h>
#include <shape_matcher.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::ms_since;
using bench::mix;
using bench::Stats;

const cv::Size kImage(1292, 964);
const cv::Size kLargeImage(2448, 2048);

// One benchmark setting. The deviation and scale range serve twice: make_scene draws the true pose
// from them and params_for turns them into the search limits, so a drawn pose lies within the
// range searched.
struct Case
{
    const char *name;
    cv::Size templ;
    double deviation;  // degrees either side
    double scale_min;  // factors
    double scale_max;
    cv::Size image;
};

// The position in this table is the N of --case and also enters the seeds of the object-free
// scenes, so reordering the rows changes which backgrounds and templates they use.
const Case kCases[] = {
    {"64x40, +-180", {64, 40}, 180, 1, 1, kImage},
    {"200x200, +-180", {200, 200}, 180, 1, 1, kImage},
    {"64x40, +-10, 90-110%", {64, 40}, 10, 0.9, 1.1, kImage},
    {"200x200, +-10, 90-110%", {200, 200}, 10, 0.9, 1.1, kImage},
    {"64x40, +-180, 2448x2048", {64, 40}, 180, 1, 1, kLargeImage},
};

enum class Kind { textured, flat, binary, fiducial };

// The names are what --class is compared with and what the result rows print; the order is the
// order in which the classes run.
const std::pair<Kind, const char *> kKinds[] = {
    {Kind::textured, "textured"}, {Kind::flat, "flat"}, {Kind::binary, "binary"}, {Kind::fiducial, "fiducial"}};

// Turns that map a template onto itself: 1 for none, 4 for quarter turns,
// 0 when any angle does (a disc).
struct Drawn
{
    cv::Mat source;
    // score divides 360 by this to get the period of the angle error, and skips the angle when it
    // is 0.
    int symmetry = 1;
};

// Draws the object for a class from a seed; the same kind, size and seed choose the same shape,
// shade and symmetry.
Drawn object_source(Kind kind, cv::Size templ, std::uint64_t seed)
{
    using orv_test::PartShade;
    switch (kind) {
    case Kind::flat:
        return {orv_test::make_part_source(templ, PartShade::flat, seed), 1};
    case Kind::binary:
        return {orv_test::make_part_source(templ, PartShade::binary, seed), 1};
    case Kind::fiducial: {
        // The remainder picks the shape and the next digit the shade, so six seeds in a row cover
        // the six pairs. Seed 10 gives shape 10 % 3 = 1 and shade (10 / 3) % 2 = 1, binary; seed 7
        // gives the same shape in flat.
        const auto fiducial = orv_test::Fiducial(seed % 3);
        const PartShade shade = (seed / 3) % 2 ? PartShade::binary : PartShade::flat;
        return {orv_test::make_fiducial_source(templ, fiducial, shade),
                fiducial == orv_test::Fiducial::disc ? 0 : 4};
    }
    // Textured leaves the switch for the return below, which also gives the function a value on
    // its last path.
    case Kind::textured:
        break;
    }
    return {orv_test::make_object_source(templ, seed), 1};
}

// The numeric value goes into the scene seed in make_scene, so inserting or reordering entries
// changes the scenes drawn.
enum class Condition { clean, noise, light, occlusion, inverted };

struct Truth
{
    cv::Point2d centre;
    double angle;
    double scale;
    int symmetry = 1;
};

// tried counts all scored scenes, while the three statistics take in the successes alone. A miss
// therefore lowers the success rate but does not show in the error columns.
struct Errors
{
    Stats pos, angle, scale;
    int tried = 0, success = 0;
};

// The sign is dropped so that score can fold the result into a symmetry period with fmod.
double angle_diff(double a, double b)
{
    return std::abs(orv::wrap_degrees(a - b));
}

bool g_verbose = false;

// Judges one pose against the truth and adds it to e. The errors are computed even when nothing
// was found; the found flag in the test below keeps such a pose out of the statistics.
void score(Errors &e, bool found, const Truth &t, cv::Point2d c, double angle, double scale)
{
    ++e.tried;
    const double dp = std::hypot(c.x - t.centre.x, c.y - t.centre.y);
    double da = 0;
    if (t.symmetry > 0) {
        // Folds the error to the nearest equivalent turn. With symmetry 4 the period is 90, so an
        // error of 179.8 leaves 89.8 and then min(89.8, 0.2) = 0.2 degrees, a success. With
        // symmetry 1 the period is 360 and errors up to 180 stay as they are.
        const double period = 360.0 / t.symmetry;
        da = std::fmod(angle_diff(angle, t.angle), period);
        da = std::min(da, period - da);
    }
    // Relative error in percent: a scale of 1.005 for a true 1.0 gives 0.5.
    const double ds = std::abs(scale / t.scale - 1) * 100;
    const bool ok = found && dp <= 1 && da <= 0.5 && ds <= 1;
    if (g_verbose && !ok)
        std::printf("    miss: truth (%.2f, %.2f) %.2f deg x%.3f, %s (%.2f, %.2f) %.2f deg x%.3f\n", t.centre.x,
                    t.centre.y, t.angle, t.scale, found ? "found" : "not found", c.x, c.y, angle, scale);
    // Since only successes are added, the printed maxima cannot exceed the limits of 1 px, 0.5
    // degrees and 1 %.
    if (ok) {
        ++e.success;
        e.pos.add(dp);
        e.angle.add(da);
        e.scale.add(ds);
    }
}

// Turns a case into search limits, the angle range being symmetric about 0. With polarity set the
// benchmark expects contrast-inverted objects to be rejected; without it they should be found and
// flagged as inverted.
orv::SearchParams params_for(const Case &c, bool polarity)
{
    orv::SearchParams p;
    p.angle_min = -c.deviation;
    p.angle_max = c.deviation;
    p.scale_min = c.scale_min;
    p.scale_max = c.scale_max;
    p.polarity = polarity;
    return p;
}

struct Scene
{
    cv::Mat image;
    cv::Mat templ;
    Truth truth;
};

// Builds a scene with a known pose from its index and condition. The class is not part of the
// seed, so the classes of one case meet the same poses and backgrounds and their results can be
// compared row by row.
Scene make_scene(const Case &c, Kind kind, Condition cond, int index)
{
    // The condition adds at most 400, less than the 1000 between indices, so no two scenes of a
    // case share a seed input: index 2 with light gives 2000 + 200 + 17 = 2217. The offsets +1 and
    // +2 below give the object and the background seeds of their own.
    const std::uint64_t seed = mix(std::uint64_t(index) * 1000 + std::uint64_t(cond) * 100 + 17);
    cv::RNG rng(seed);
    const Drawn drawn = object_source(kind, c.templ, seed + 1);
    const cv::Mat &source = drawn.source;
    orv_test::SceneSpec spec;
    spec.seed = seed;
    // The pose is drawn before the condition's own values, so a further draw in the switch below
    // leaves angle, scale and centre unchanged. Changing the order here changes the scenes.
    spec.angle_deg = rng.uniform(-c.deviation, c.deviation);
    spec.scale = rng.uniform(c.scale_min, c.scale_max);
    // Half the scaled template's diagonal plus 4 px keeps the object inside the picture at any
    // angle. For 200x200 at scale 1.1 it is about 159.6, so x falls between 159.6 and 1132.4 in a
    // picture 1292 wide.
    const double half = 0.5 * spec.scale * std::hypot(c.templ.width, c.templ.height) + 4;
    spec.centre = cv::Point2d(rng.uniform(half, c.image.width - half), rng.uniform(half, c.image.height - half));
    switch (cond) {
    case Condition::clean:
        break;
    case Condition::noise:
        spec.noise_sigma = 15;
        break;
    case Condition::light:
        spec.gain = rng.uniform(0.4, 2.0);
        spec.offset = rng.uniform(-60.0, 60.0);
        spec.ramp = rng.uniform(-80.0, 80.0);
        break;
    case Condition::occlusion:
        spec.occlusion = 0.3;
        break;
    case Condition::inverted:
        spec.inverted = true;
        break;
    }
    const cv::Mat background = orv_test::make_background(c.image, seed + 2);
    Scene s;
    s.image = orv_test::render_scene(background, source, spec);
    s.templ = orv_test::template_from_source(source);
    // The truth is copied from the same spec that rendered the picture, so the two cannot drift
    // apart.
    s.truth = {spec.centre, spec.angle_deg, spec.scale, drawn.symmetry};
    return s;
}

// matchTemplate over the grid: rotate the image, scale the template.
struct Baseline
{
    std::vector<double> angles, scales; // full grid (degrees, factors)

    // Best pose among grid poses within `window` steps of the truth, the
    // angle and scale refined by parabolas through the neighbouring scores.
    bool run(const Scene &s, int window, cv::Point2d &c, double &angle, double &scale) const
    {
        // The true pose picks where to look, so this measures the accuracy of matchTemplate near
        // the right answer and not its ability to find the object in the full grid.
        const size_t ai0 = nearest(angles, s.truth.angle), si0 = nearest(scales, s.truth.scale);
        // Scales are cut off at the ends of the grid, so there may be fewer than 2 * window + 1 of
        // them; angles wrap round instead.
        const int lo_s = std::max(0, int(si0) - window), hi_s = std::min(int(scales.size()) - 1, int(si0) + window);
        const int na = 2 * window + 1;
        std::vector<double> v(size_t(na) * size_t(hi_s - lo_s + 1));
        std::vector<cv::Point2d> centres(v.size());
        int best = 0;
        for (int si = lo_s; si <= hi_s; ++si) {
            for (int k = 0; k < na; ++k) {
                // Adding twice the grid size keeps the unsigned sum from going below zero before
                // the modulo. With 238 angles, ai0 = 0, window 1 and k = 0 it is (476 - 1) % 238 =
                // 237, the last angle, which on a full-circle grid is the neighbour of the first.
                const size_t ai = (ai0 + angles.size() * 2 + size_t(k) - size_t(window)) % angles.size();
                // One row per scale and one column per angle. The split of best below undoes this,
                // and the refinement relies on it: the angle neighbours are at best +- 1 and the
                // scale neighbours at best +- na.
                const size_t i = size_t(si - lo_s) * na + size_t(k);
                v[i] = one_pose(s, angles[ai], scales[size_t(si)], centres[i]);
                if (v[i] > v[size_t(best)])
                    best = int(i);
            }
        }
        const int bk = best % na, bs = best / na;
        c = centres[size_t(best)];
        const double astep = angles.size() > 1 ? angles[1] - angles[0] : 0;
        angle = angles[(ai0 + angles.size() * 2 + size_t(bk) - size_t(window)) % angles.size()];
        // The parabola needs a score on both sides, so a best angle at the edge of the window
        // keeps its grid value.
        if (bk > 0 && bk + 1 < na)
            angle += astep * vertex(v[size_t(best - 1)], v[size_t(best)], v[size_t(best + 1)]);
        scale = scales[size_t(lo_s + bs)];
        // The scale grid is geometric, so a fraction of a step becomes a power of the ratio of two
        // neighbours. bs > 0 also guarantees that scales[1] exists.
        if (bs > 0 && lo_s + bs < hi_s)
            scale *= std::pow(scales[1] / scales[0], vertex(v[size_t(best - na)], v[size_t(best)], v[size_t(best + na)]));
        // A correlation of at least 0.5 counts as found; score then checks the pose itself.
        return v[size_t(best)] >= 0.5;
    }

    // Offset of the peak of the parabola through three equally spaced scores, in steps from the
    // middle one. Scores 0.8, 0.9, 0.85 give d = -0.15 and 0.5 * -0.05 / -0.15 = 0.17. Without a
    // downward bend there is no peak and the offset is 0; the clamp holds it to half a step.
    static double vertex(double m, double c0, double p)
    {
        const double d = m - 2 * c0 + p;
        return d < 0 ? std::clamp(0.5 * (m - p) / d, -0.5, 0.5) : 0.0;
    }

    // Linear scan; on a tie the earlier entry stays. The distance is a plain difference, without
    // wrapping angles.
    static size_t nearest(const std::vector<double> &v, double x)
    {
        size_t best = 0;
        for (size_t i = 1; i < v.size(); ++i)
            if (std::abs(v[i] - x) < std::abs(v[best] - x))
                best = i;
        return best;
    }

    // Correlation peak for one angle and scale, mapped back to the scene.
    static double one_pose(const Scene &s, double angle, double scale, cv::Point2d &centre)
    {
        cv::Mat templ;
        cv::resize(s.templ, templ, cv::Size(), scale, scale, cv::INTER_AREA);
        // Rotating the image by -angle makes the object upright; the canvas
        // holds the whole turned image, so no corner (and no object) is cut.
        const cv::Point2d ic((s.image.cols - 1) * 0.5, (s.image.rows - 1) * 0.5);
        // The canvas is a square with the picture's diagonal as its side: 1292x964 gives
        // 1613x1613, so the correlation covers far more pixels than the picture has.
        const int side = int(std::ceil(std::hypot(s.image.cols, s.image.rows)));
        cv::Mat rot = cv::getRotationMatrix2D(ic, angle, 1.0);
        // getRotationMatrix2D leaves the picture's centre in place; this shift moves it to the
        // centre of the canvas. For 1292 wide and side 1613 it is 806 - 645.5 = 160.5 px.
        rot.at<double>(0, 2) += (side - 1) * 0.5 - ic.x;
        rot.at<double>(1, 2) += (side - 1) * 0.5 - ic.y;
        cv::Mat upright, result;
        cv::warpAffine(s.image, upright, rot, cv::Size(side, side), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        cv::matchTemplate(upright, templ, result, cv::TM_CCOEFF_NORMED);
        double maxv;
        cv::Point p;
        cv::minMaxLoc(result, nullptr, &maxv, nullptr, &p);
        double sx = 0, sy = 0;
        // The subpixel step needs a neighbour on both sides; a peak on the border of the result
        // stays at its whole pixel.
        if (p.x > 0 && p.x + 1 < result.cols) {
            const float *r = result.ptr<float>(p.y);
            const double d = r[p.x - 1] - 2 * r[p.x] + r[p.x + 1];
            if (d < 0)
                sx = 0.5 * (r[p.x - 1] - r[p.x + 1]) / d;
        }
        if (p.y > 0 && p.y + 1 < result.rows) {
            const double a = result.at<float>(p.y - 1, p.x), b = result.at<float>(p.y, p.x),
                         cc = result.at<float>(p.y + 1, p.x);
            const double d = a - 2 * b + cc;
            if (d < 0)
                sy = 0.5 * (a - cc) / d;
        }
        // matchTemplate reports the template's top left corner. Half of size minus one moves to
        // its centre in pixel coordinates, 31.5 px for a width of 64, the same convention as ic
        // above.
        const cv::Point2d up(p.x + sx + (templ.cols - 1) * 0.5, p.y + sy + (templ.rows - 1) * 0.5);
        cv::Mat inv;
        // rot maps the scene to the canvas, so its inverse takes the peak back to scene
        // coordinates, where the truth is given.
        cv::invertAffineTransform(rot, inv);
        centre = cv::Point2d(inv.at<double>(0, 0) * up.x + inv.at<double>(0, 1) * up.y + inv.at<double>(0, 2),
                             inv.at<double>(1, 0) * up.x + inv.at<double>(1, 1) * up.y + inv.at<double>(1, 2));
        return maxv;
    }
};

Baseline baseline_grid(const Case &c)
{
    // The engine's finest steps: one over the model radius in pixels.
    const double radius = 0.5 * std::hypot(c.templ.width, c.templ.height) * c.scale_max;
    // Turning by this angle moves a point at the radius by about one pixel. For 64x40 at scale 1
    // the radius is 37.7 and the step 1.52 degrees, so +-180 takes 238 angles.
    const double step_deg = 180.0 / CV_PI / radius;
    Baseline b;
    const int na = std::max(1, int(std::ceil(2.0 * c.deviation / step_deg)));
    // The upper end is left out, so a full circle does not hold both -180 and 180, which are the
    // same pose.
    for (int i = 0; i < na; ++i)
        b.angles.push_back(-c.deviation + 2.0 * c.deviation * i / na);
    if (c.scale_max == c.scale_min) {
        b.scales.push_back(c.scale_min);
    } else {
        const double lo = c.scale_min, hi = c.scale_max;
        // Enough equal ratios that one step moves the rim by at most about a pixel, plus one so
        // that both ends are in the grid. For 200x200 and 90-110 % this is 32 + 1 = 33. As hi > lo
        // here, ns is at least 2 and the division by ns - 1 is defined.
        const int ns = int(std::ceil(std::log(hi / lo) / std::log1p(1 / radius))) + 1;
        for (int i = 0; i < ns; ++i)
            b.scales.push_back(lo * std::pow(hi / lo, double(i) / (ns - 1)));
    }
    return b;
}

void print_errors(const char *who, const char *what, const Errors &e)
{
    std::printf("  %-9s %-22s success %6.2f %% (%d/%d)  pos rms/p95/max %.3f/%.3f/%.3f px  "
                "angle %.3f/%.3f/%.3f deg  scale %.3f/%.3f/%.3f %%\n",
                who, what, e.tried ? 100.0 * e.success / e.tried : 0.0, e.success, e.tried, e.pos.rms(),
                e.pos.quantile(0.95), e.pos.max(), e.angle.rms(), e.angle.quantile(0.95), e.angle.max(),
                e.scale.rms(), e.scale.quantile(0.95), e.scale.max());
}

// One line of the closing summary.
struct Row
{
    std::string what;
    Errors clean, noise, light, occluded;
    int alarms = 0, empty = 0;
    double ms1 = 0, ms2 = 0;
};

// Scenes per condition; degraded applies to noise, light and occlusion alike, and a baseline of 0
// skips the matchTemplate comparison.
struct Counts
{
    int clean, degraded, inverted, empty, baseline;
};

Counts counts_for(const Case &c, Kind kind, bool quick)
{
    Counts n = quick ? Counts{30, 20, 10, 50, 3} : Counts{200, 100, 25, 250, 8};
    // The new classes and the large image, at fewer scenes: each large
    // scene takes long to draw.
    if (kind != Kind::textured || c.image != kImage)
        n = quick ? Counts{20, 10, 5, 15, 0} : Counts{100, 50, 10, 100, 0};
    // Comes last because it overrides the choice above: a large-image case ends with 40 clean
    // scenes in a full run, whatever its class.
    if (c.image != kImage)
        n = quick ? Counts{10, 5, 3, 5, 0} : Counts{40, 25, 5, 25, 0};
    return n;
}

double success_rate(const Errors &e)
{
    return e.tried ? 100.0 * e.success / e.tried : 0.0;
}

void print_summary(const std::vector<Row> &rows)
{
    std::printf("\nsummary (success %%: clean / noise / light / 30 %% occluded; errors over all found scenes but "
                "the occluded; times: medians on clean scenes)\n");
    std::printf("  %-36s %-27s %-22s %-16s %-9s %-8s %-8s\n", "case, class", "success %", "pos rms/max px",
                "angle rms deg", "alarms", "1 core", "2 cores");
    for (const Row &r : rows) {
        Errors all;
        // Pools the single errors of the three conditions before taking the rms, so a condition
        // with more successes weighs more. Averaging three rms values would give another figure.
        for (const Errors *e : {&r.clean, &r.noise, &r.light}) {
            all.pos.values.insert(all.pos.values.end(), e->pos.values.begin(), e->pos.values.end());
            all.angle.values.insert(all.angle.values.end(), e->angle.values.begin(), e->angle.values.end());
        }
        char success[64], pos[64], angle[32], alarms[32];
        std::snprintf(success, sizeof success, "%.0f / %.0f / %.0f / %.0f", success_rate(r.clean),
                      success_rate(r.noise), success_rate(r.light), success_rate(r.occluded));
        std::snprintf(pos, sizeof pos, "%.3f/%.3f (clean %.3f)", all.pos.rms(), all.pos.max(), r.clean.pos.rms());
        std::snprintf(angle, sizeof angle, "%.3f (%.3f)", all.angle.rms(), r.clean.angle.rms());
        std::snprintf(alarms, sizeof alarms, "%d/%d", r.alarms, r.empty);
        std::printf("  %-36s %-27s %-22s %-16s %-9s %-8.2f %-8.2f\n", r.what.c_str(), success, pos, angle, alarms,
                    r.ms1, r.ms2);
    }
}

// Runs one case with one class: model build, accuracy per condition, inverted and object-free
// scenes, search times, then the baseline. The later timings reuse scenes kept by the clean
// accuracy loop, so that loop has to run first, also with --speed.
Row run_class(const Case &c, int ci, Kind kind, const char *kind_name, bool quick, bool speed_only)
{
    const Counts n = counts_for(c, kind, quick);
    const int timing_runs = 30;
    Row row;
    row.what = std::string(c.name) + ", " + kind_name;
    std::printf("\n== %s ==\n", row.what.c_str());
    std::fflush(stdout);
    cv::setNumThreads(1);

    // Model build, on fresh matchers.
    {
        const Scene s = make_scene(c, kind, Condition::clean, 0);
        std::vector<double> t;
        size_t bytes = 0;
        // A new matcher in each round makes prepare build the model again; a reused one would keep
        // it cached and the time would say nothing about building.
        for (int i = 0; i < 15; ++i) {
            orv::ShapeMatcher m;
            const auto t0 = Clock::now();
            m.prepare(s.templ, params_for(c, true), s.image.size(), &bytes);
            t.push_back(ms_since(t0));
        }
        Stats st{t};
        std::printf("  model build (1 core): median %.2f ms, p95 %.2f ms, model %.1f kB\n", st.quantile(0.5),
                    st.quantile(0.95), bytes / 1024.0);
    }

    orv::ShapeMatcher matcher;
    struct Cond { Condition cond; const char *name; int count; Errors *into; };
    const Cond conds[] = {{Condition::clean, "clean", n.clean, &row.clean},
                          {Condition::noise, "noise sigma 15", n.degraded, &row.noise},
                          {Condition::light, "gain/offset/ramp", n.degraded, &row.light},
                          {Condition::occlusion, "30 % occluded", n.degraded, &row.occluded}};
    std::vector<Scene> timing_scenes;
    // At most 30 scenes and at least 10. The counts above ask for 10 clean scenes or more, so the
    // clean loop can fill the list.
    const int timing_scenes_wanted = std::min(timing_runs, std::max(n.clean, 10));
    for (const Cond &cd : conds) {
        if (speed_only && cd.cond != Condition::clean)
            continue;
        Errors &e = *cd.into;
        const int count = speed_only ? timing_scenes_wanted : cd.count;
        for (int i = 0; i < count; ++i) {
            Scene s = make_scene(c, kind, cd.cond, i);
            orv::MatchResult r;
            const bool found = matcher.find(s.templ, s.image, params_for(c, true), r);
            score(e, found, s.truth, r.centre, r.angle, r.scale);
            // The scene is moved away only after it has been searched and scored; nothing may use
            // s after this in the round.
            if (cd.cond == Condition::clean && int(timing_scenes.size()) < timing_scenes_wanted)
                timing_scenes.push_back(std::move(s));
        }
        print_errors("engine", cd.name, e);
        std::fflush(stdout);
    }
    if (!speed_only) {
        Errors found0;
        int rejected1 = 0;
        for (int i = 0; i < n.inverted; ++i) {
            const Scene s = make_scene(c, kind, Condition::inverted, i);
            orv::MatchResult r;
            const bool f0 = matcher.find(s.templ, s.image, params_for(c, false), r);
            // Finding the pose is not enough here: the result must also be marked as inverted to
            // count as a success.
            score(found0, f0 && r.inverted, s.truth, r.centre, r.angle, r.scale);
            if (!matcher.find(s.templ, s.image, params_for(c, true), r))
                ++rejected1;
        }
        std::printf("  engine    inverted contrast      found with positive 0: %d/%d, rejected with positive 1: %d/%d\n",
                    found0.success, found0.tried, rejected1, n.inverted);

        for (int i = 0; i < n.empty; ++i) {
            // The inputs start at 900000, above those of the accuracy scenes, and cases are 10000
            // apart, so object-free scenes repeat neither those seeds nor each other's.
            const std::uint64_t seed = mix(900000 + std::uint64_t(ci) * 10000 + std::uint64_t(i));
            const cv::Mat bg = orv_test::make_background(c.image, seed);
            // This object is never drawn into the background, so whatever the matcher reports is a
            // false alarm.
            const cv::Mat templ = orv_test::template_from_source(object_source(kind, c.templ, seed + 5).source);
            orv::MatchResult r;
            for (int positive : {1, 0}) {
                if (matcher.find(templ, bg, params_for(c, positive == 1), r)) {
                    ++row.alarms;
                    if (g_verbose)
                        std::printf("    false alarm: scene %d positive %d score %.3f at (%.2f, %.2f) %.2f deg x%.3f\n",
                                    i, positive, r.score, r.centre.x, r.centre.y, r.angle, r.scale);
                }
            }
        }
        // Each background is searched with both polarity settings, so the alarms are counted
        // against twice the number of scenes.
        row.empty = 2 * n.empty;
        std::printf("  engine    object-free scenes     false alarms %d in %d searches\n", row.alarms, row.empty);
    }

    // Speed: the same clean scenes, after a warm-up, one and two cores.
    for (int threads : {1, 2}) {
        cv::setNumThreads(threads);
        orv::MatchResult r;
        // Three untimed searches first, so that one-off costs after the change of thread count
        // stay out of the figures.
        for (int w = 0; w < 3; ++w)
            matcher.find(timing_scenes[0].templ, timing_scenes[0].image, params_for(c, true), r);
        std::vector<double> t;
        for (int run = 0; run < timing_runs; ++run) {
            // Goes round the list when there are fewer scenes than runs: 10 scenes and 30 runs
            // time each scene three times.
            const Scene &s = timing_scenes[size_t(run) % timing_scenes.size()];
            matcher.prepare(s.templ, params_for(c, true), s.image.size()); // a learnt template: model cached
            const auto t0 = Clock::now();
            matcher.find(s.templ, s.image, params_for(c, true), r);
            t.push_back(ms_since(t0));
        }
        Stats st{t};
        (threads == 1 ? row.ms1 : row.ms2) = st.quantile(0.5);
        std::printf("  engine    search time, %d core%s   median %.2f ms, p95 %.2f ms (%zu runs)\n", threads,
                    threads > 1 ? "s" : " ", st.quantile(0.5), st.quantile(0.95), t.size());
    }

    // Baseline: accuracy from the grid poses near the truth (which
    // flatters it), time extrapolated from a few poses to the full grid.
    if (n.baseline == 0)
        return row;
    const Baseline base = baseline_grid(c);
    if (!speed_only) {
        cv::setNumThreads(1);
        Errors e;
        // A window of 1 tries three angles and up to three scales around the truth, on the clean
        // scenes the engine was scored on.
        for (int i = 0; i < n.baseline; ++i) {
            const Scene &s = timing_scenes[size_t(i) % timing_scenes.size()];
            cv::Point2d pc;
            double a = 0, sc = 1;
            const bool found = base.run(s, 1, pc, a, sc);
            score(e, found, s.truth, pc, a, sc);
        }
        print_errors("baseline", "clean (near-truth grid)", e);
    }
    for (int threads : {1, 2}) {
        cv::setNumThreads(threads);
        std::vector<double> t;
        cv::Point2d pc;
        for (int i = 0; i < 5; ++i) {
            const auto t0 = Clock::now();
            // Times five poses at the smallest scale; the pose count of the whole grid multiplies
            // their median. 200x200 with +-10 and 90-110 % has 55 angles and 33 scales, 1815
            // poses.
            Baseline::one_pose(timing_scenes[0], base.angles[size_t(i) % base.angles.size()], base.scales[0], pc);
            t.push_back(ms_since(t0));
        }
        Stats st{t};
        const double poses = double(base.angles.size() * base.scales.size());
        std::printf("  baseline  search time, %d core%s   %.0f ms (extrapolated: %.0f poses x %.1f ms)\n", threads,
                    threads > 1 ? "s" : " ", st.quantile(0.5) * poses, poses, st.quantile(0.5));
    }
    std::fflush(stdout);
    return row;
}

} // namespace

// Reads the options, then takes the first matching special mode and returns, or runs the table of
// cases and classes. When several special modes are given, the order of the tests below decides
// which one runs.
int main(int argc, char **argv)
{
    bool quick = false;
    bool speed_only = false;
    bool instances_only = false, ranges_only = false, bands_only = false, sizes_only = false, hard_only = false,
         options_only = false, huge_only = false;
    // -1 means not given for the case numbers, and 0 scenes means that the default of the chosen
    // mode applies.
    int only = -1, range_case = -1, huge_case = -1, threads = 1, band_scenes = 0;
    bool modes_only = false;
    const char *only_class = nullptr, *photos = nullptr;
    // An unknown option, or one whose value is missing at the end, is passed over silently.
    // --mode-pictures acts at once, so options after it are not read.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick"))
            quick = true;
        else if (!std::strcmp(argv[i], "--instances"))
            instances_only = true;
        else if (!std::strcmp(argv[i], "--ranges"))
            ranges_only = true;
        else if (!std::strcmp(argv[i], "--range-bands"))
            bands_only = true;
        else if (!std::strcmp(argv[i], "--scenes") && i + 1 < argc)
            band_scenes = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--range-case") && i + 1 < argc)
            range_case = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--speed"))
            speed_only = true;
        else if (!std::strcmp(argv[i], "--verbose"))
            g_verbose = true;
        else if (!std::strcmp(argv[i], "--case") && i + 1 < argc)
            only = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--class") && i + 1 < argc)
            only_class = argv[++i];
        else if (!std::strcmp(argv[i], "--photos") && i + 1 < argc)
            photos = argv[++i];
        else if (!std::strcmp(argv[i], "--sizes"))
            sizes_only = true;
        else if (!std::strcmp(argv[i], "--hard"))
            hard_only = true;
        else if (!std::strcmp(argv[i], "--options"))
            options_only = true;
        else if (!std::strcmp(argv[i], "--huge"))
            huge_only = true;
        else if (!std::strcmp(argv[i], "--huge-case") && i + 1 < argc)
            huge_case = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--modes"))
            modes_only = true;
        else if (!std::strcmp(argv[i], "--mode-pictures") && i + 1 < argc)
            return bench::write_mode_pictures(argv[i + 1]) ? 0 : 1;
    }
    if (photos)
        return bench::run_photos(photos, g_verbose) ? 0 : 1;
    if (options_only) {
        bench::run_options(quick ? 10 : 30);
        return 0;
    }
    if (hard_only) {
        bench::run_hard_cases(quick ? 30 : 100);
        return 0;
    }
    // Has to come before band_scenes gets its general default below, or the modes would lose their
    // own default of 8 or 30 scenes.
    if (modes_only) {
        bench::run_modes(band_scenes > 0 ? band_scenes : (quick ? 8 : 30));
        return 0;
    }
    if (sizes_only) {
        bench::run_sizes(quick ? 10 : 30);
        return 0;
    }
    const int n_pictures = quick ? 10 : 30;
    // --huge-case N with --threads is the form of command that run_cases_apart builds for a
    // process of its own. The single case is tested first so that such a process runs its case and
    // not the whole table.
    if (huge_case >= 0 || huge_only) {
        cv::setNumThreads(threads);
        if (huge_case >= 0)
            return bench::run_huge_case(huge_case) ? 0 : 1;
        bench::run_huge_table(argv[0]);
        return 0;
    }
    if (range_case >= 0) {
        cv::setNumThreads(threads);
        return bench::run_range_case(range_case) ? 0 : 1;
    }
    if (band_scenes <= 0)
        band_scenes = quick ? 10 : 30;
    // Unlike the modes above, these three can be combined in one run; the thread option takes
    // effect after the instances.
    if (instances_only || ranges_only || bands_only) {
        if (instances_only)
            bench::run_instances(n_pictures);
        cv::setNumThreads(threads);
        if (ranges_only)
            bench::run_range_table(argv[0]);
        if (bands_only)
            bench::run_range_bands(band_scenes);
        return 0;
    }
    std::printf("orv_engine_bench%s: success = within 1 px, 0.5 deg (modulo the template's symmetry), 1 %%\n",
                quick ? " --quick" : "");

    std::vector<Row> rows;
    for (int ci = 0; ci < int(sizeof(kCases) / sizeof(kCases[0])); ++ci) {
        if (only >= 0 && ci != only)
            continue;
        for (const auto &[kind, kind_name] : kKinds) {
            if (only_class && std::strcmp(only_class, kind_name))
                continue;
            rows.push_back(run_class(kCases[ci], ci, kind, kind_name, quick, speed_only));
        }
    }
    int total_false = 0, total_empty = 0;
    for (const Row &r : rows) {
        total_false += r.alarms;
        total_empty += r.empty;
    }
    print_summary(rows);
    std::printf("\nfalse alarms in all object-free searches: %d in %d\n", total_false, total_empty);
    // --case and --speed leave out these closing sections, while --class alone does not.
    if (only < 0 && !speed_only) {
        bench::run_instances(n_pictures);
        // run_class ends with OpenCV set to two threads, so the requested count has to be set
        // again before the ranges and bands.
        cv::setNumThreads(threads);
        bench::run_range_table(argv[0]);
        bench::run_range_bands(band_scenes);
        bench::run_options(quick ? 10 : 30);
    }
    return 0;
}
