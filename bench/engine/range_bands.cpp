/*
 * Measures how often a search over a wide scale range finds an object, split by the object's true
 * size. For each case the range is cut into bands, and each band gets seeded scenes in three
 * conditions, all searched with the same record for the full range. Every answer is scored against
 * the drawn pose into a tally per band, and the bands add up to the whole-range row. Scenes
 * without the object then give the false alarms.
 */
#include "range_bands.h"

#include "bench_util.h"
#include "engine_fixture.h"
#include "synthetic_scene.h"

#include <q_orvprocess.h>

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

namespace {

const cv::Size kImage(1292, 964);

struct BandCase
{
    cv::Size templ;
    double lo, hi; // factors asked for
};

// The ranges of the timing table that span several scan depths.
const BandCase kCases[] = {
    {{64, 40}, 0.5, 2.0}, {{64, 40}, 0.25, 4.0}, {{200, 200}, 0.5, 2.0}, {{200, 200}, 0.25, 4.0}};

// Band edges; the small end is cut finest, as its instances are the
// hardest to keep.
const double kEdges[] = {0.25, 0.32, 0.4, 0.5, 0.6, 0.7, 0.8, 1.0, 1.4, 2.0, 2.8, 4.0};

// The values index the three tallies in run_case and are part of each scene's seed.
enum class Condition { clean, noise, occluded };

// Success and missed needn't add up to tried: an answer 1.5 px off, or in place with a wrong angle
// or scale, is neither.
struct Tally
{
    int tried = 0, success = 0, missed = 0, elsewhere = 0;

    void add(const Tally &o)
    {
        tried += o.tried;
        success += o.success;
        missed += o.missed;
        elsewhere += o.elsewhere;
    }
};

// Success as in the rest of the benchmark: within 1 px, 0.5 deg and 1 %;
// missed: nothing found within 2 px, of which elsewhere: an answer away
// from the object.
void score(Tally &t, bool found, const OrvMatch &m, const orv_test::SceneSpec &truth)
{
    ++t.tried;
    // The huge distance makes a search without an answer fall into missed and fail the success
    // test, so `m` is not looked at then. Scale is judged relative to the truth: at 0.5, an answer
    // of 0.504 is 0.8 % off and passes, 0.506 is 1.2 % off and fails.
    const double dp = found ? std::hypot(m.centre.x - truth.centre.x, m.centre.y - truth.centre.y) : 1e9;
    if (dp > 2) {
        ++t.missed;
        if (found)
            ++t.elsewhere;
    }
    if (dp <= 1 && angle_error(m.angle, truth.angle_deg) <= 0.5 && std::abs(m.scale / truth.scale - 1) <= 0.01)
        ++t.success;
}

std::string cell(const Tally &t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%3d/%-3d (missed %2d, elsewhere %2d)", t.success, t.tried, t.missed,
                  t.elsewhere);
    return text;
}

void run_case(int ci, const BandCase &c, int scenes)
{
    // The panel starts a range at its smallest searched size, and an
    // instance must fit the image whole.
    const double lo = std::max(c.lo, 16.0 / std::min(c.templ.width, c.templ.height));
    // For 64 x 40 asked from 0.25, the low end becomes 16 / 40 = 0.4; for 200 x 200 asked up to 4,
    // the high end becomes 956 / 282.8, about 3.38. The 8 is twice the 4 px margin used for `half`
    // below, so the range for the centre never turns negative.
    const double hi = std::min(c.hi, (std::min(kImage.width, kImage.height) - 8) / std::hypot(c.templ.width, c.templ.height));
    std::printf("\n  %dx%d, %.0f-%.0f %% (searched %.0f-%.0f %%)\n", c.templ.width, c.templ.height, c.lo * 100,
                c.hi * 100, lo * 100, hi * 100);
    // Takes the range as asked; the limits above only decide which sizes are drawn.
    const CTemplateProperty record = engine_record(engine_params(180, c.lo, c.hi));
    Q_OrvProcess process;
    Tally all[3];
    for (size_t b = 0; b + 1 < sizeof(kEdges) / sizeof(kEdges[0]); ++b) {
        // Clipping empties the bands outside the range: with a low end of 0.4, the band 0.32-0.4
        // becomes 0.4-0.4 and is skipped. The small factor also drops a band that only rounding
        // keeps open.
        const double blo = std::max(lo, kEdges[b]), bhi = std::min(hi, kEdges[b + 1]);
        if (bhi <= blo * (1 + 1e-9))
            continue;
        Tally band[3];
        for (Condition cond : {Condition::clean, Condition::noise, Condition::occluded}) {
            // Whole division: with a single scene the degraded conditions get none and print 0/0.
            const int count = cond == Condition::clean ? scenes : scenes / 2;
            for (int i = 0; i < count; ++i) {
                // Case, band, condition and scene take separate decimal places, so case 1, band 3,
                // occluded, scene 7 gives 1032007. Scene numbers must stay below 1000, or they run
                // into the next condition's seeds.
                const std::uint64_t seed = mix(std::uint64_t(ci) * 1000000 + b * 10000 + std::uint64_t(cond) * 1000
                                               + std::uint64_t(i));
                cv::RNG rng(seed);
                orv_test::SceneSpec spec;
                spec.seed = seed;
                // Uniform in the logarithm, so equal ratios are equally likely: in the band
                // 2.0-2.8 half the scenes lie below about 2.37, not 2.4.
                spec.scale = blo * std::exp(rng.uniform(0.0, std::log(bhi / blo)));
                spec.angle_deg = rng.uniform(-180.0, 180.0);
                // Half the scaled diagonal plus 4 px keeps the object inside the image at any
                // angle.
                const double half = 0.5 * spec.scale * std::hypot(c.templ.width, c.templ.height) + 4;
                spec.centre = cv::Point2d(rng.uniform(half, kImage.width - half), rng.uniform(half, kImage.height - half));
                if (cond == Condition::noise)
                    spec.noise_sigma = 15;
                if (cond == Condition::occluded)
                    spec.occlusion = 0.3;
                const cv::Mat source = orv_test::make_object_source(c.templ, seed + 1);
                cv::Mat image = orv_test::render_scene(orv_test::make_background(kImage, seed + 2), source, spec);
                cv::Mat temp = orv_test::template_from_source(source);
                // Copied for each call, so that nothing written to it can reach the next scene.
                CTemplateProperty pro = record;
                std::vector<OrvMatch> out;
                const bool found = process.q_image_match(temp, image, pro, out);
                score(band[int(cond)], found, found ? out.front() : OrvMatch(), spec);
            }
            all[int(cond)].add(band[int(cond)]);
        }
        std::printf("    %4.0f-%4.0f %%   clean %s   noise %s   30 %% hidden %s\n", blo * 100, bhi * 100,
                    cell(band[0]).c_str(), cell(band[1]).c_str(), cell(band[2]).c_str());
        std::fflush(stdout);
    }
    int alarms = 0;
    const int empty = scenes * 2;
    // The template's source is never drawn into the image, so any answer is false. These seeds
    // start at 990000 within the case, above those of the bands.
    for (int i = 0; i < empty; ++i) {
        const std::uint64_t seed = mix(std::uint64_t(ci) * 1000000 + 990000 + std::uint64_t(i));
        cv::Mat image = orv_test::make_background(kImage, seed);
        cv::Mat temp = orv_test::template_from_source(orv_test::make_object_source(c.templ, seed + 1));
        CTemplateProperty pro = record;
        std::vector<OrvMatch> out;
        if (process.q_image_match(temp, image, pro, out))
            ++alarms;
    }
    std::printf("    whole range   clean %s   noise %s   30 %% hidden %s   false alarms %d in %d\n",
                cell(all[0]).c_str(), cell(all[1]).c_str(), cell(all[2]).c_str(), alarms, empty);
    std::fflush(stdout);
}

} // namespace

void run_range_bands(int scenes)
{
    std::printf("\n== success per scale band, +-180, 1292x964, through q_image_match (success: within 1 px, "
                "0.5 deg, 1 %%; missed: nothing within 2 px; elsewhere: found away from the object), %d thread%s ==\n",
                cv::getNumThreads(), cv::getNumThreads() > 1 ? "s" : "");
    for (int ci = 0; ci < int(sizeof(kCases) / sizeof(kCases[0])); ++ci)
        run_case(ci, kCases[ci], scenes);
}

} // namespace bench
