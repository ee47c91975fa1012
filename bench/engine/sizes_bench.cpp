/*
 * Checks accuracy when the object is drawn at a known factor of the template's size. For each kind
 * of part and each factor, seeded scenes are drawn and searched on one thread, and one row is
 * printed. A scene counts as found only if the answer passes the position and angle limits, and
 * only found scenes feed the errors, so a row's errors must be read beside its count.
 */
#include "sizes_bench.h"

#include "bench_util.h"
#include "drawn_objects.h"
#include "synthetic_scene.h"

#include <angles.h>
#include <shape_matcher.h>

#include <opencv2/core/utility.hpp>

#include <cstdio>

namespace bench {

void run_sizes(int scenes)
{
    const cv::Size part(64, 40), image(1292, 964);
    std::printf("\n== %dx%d instances at other sizes, +-180, scale +-10 %%, %dx%d (%d scenes each) ==\n", part.width,
                part.height, image.width, image.height, scenes);
    cv::setNumThreads(1);
    orv::ShapeMatcher matcher;
    for (const bool flat : {false, true}) {
        for (const double scale : {0.5, 0.7, 0.9, 1.5, 2.0}) {
            int found = 0;
            Stats pos, angle, size;
            for (int i = 0; i < scenes; ++i) {
                // The scale is left out of the seed, so a scene keeps its source, background and
                // angle across the five factors and the rows differ by size alone. Steps of 10
                // leave room for the flat flag: scene 3 uses 800030 textured and 800031 flat.
                const std::uint64_t seed = mix(800000 + std::uint64_t(i) * 10 + (flat ? 1 : 0));
                cv::RNG rng(seed);
                const cv::Mat source = flat ? orv_test::make_part_source(part, orv_test::PartShade::flat, seed + 1)
                                            : orv_test::make_object_source(part, seed + 1);
                orv_test::SceneSpec spec;
                spec.seed = seed;
                spec.scale = scale;
                spec.angle_deg = rng.uniform(-180.0, 180.0);
                // The margin grows with the drawn size: at 2.0 the half diagonal is about 75.5, so
                // centres stay some 79.5 px from the border.
                const double half = 0.5 * scale * std::hypot(part.width, part.height) + 4;
                spec.centre = cv::Point2d(rng.uniform(half, image.width - half), rng.uniform(half, image.height - half));
                const cv::Mat img = orv_test::render_scene(orv_test::make_background(image, seed + 2), source, spec);
                orv::SearchParams p;
                p.angle_min = -180;
                p.angle_max = 180;
                // The window follows the true factor: at 0.5 the search covers 0.45 to 0.55,
                // without the template's own size.
                p.scale_min = 0.9 * scale;
                p.scale_max = 1.1 * scale;
                orv::MatchResult r;
                if (!matcher.find(orv_test::template_from_source(source), img, p, r))
                    continue;
                const double dp = std::hypot(r.centre.x - spec.centre.x, r.centre.y - spec.centre.y);
                const double da = std::abs(orv::wrap_degrees(r.angle - spec.angle_deg));
                if (dp > 1 || da > 0.5)
                    continue;
                ++found;
                pos.add(dp);
                angle.add(da);
                // Relative to the true factor, in percent: 0.505 for 0.5 is 1 %. Scale isn't part
                // of the test for found.
                size.add(100 * std::abs(r.scale / scale - 1));
            }
            std::printf("  %-8s at %3.0f %%  found %d/%d  pos rms/max %.3f/%.3f px  angle rms/max %.3f/%.3f deg  "
                        "scale rms %.3f %%\n",
                        flat ? "flat" : "textured", 100 * scale, found, scenes, pos.rms(), pos.max(), angle.rms(),
                        angle.max(), size.rms());
            std::fflush(stdout);
        }
    }
}

} // namespace bench
