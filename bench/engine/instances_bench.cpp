/*
 * Scores and times a search for many instances on drawn scenes whose poses are known. The pictures
 * are made first, from seeds that depend only on their index, so both passes read the same set.
 * The first pass, on one thread, gives each result to its nearest copy to tell finds from
 * duplicates and strays. The second times that search against one for a single result, on one
 * thread and then on two. One matcher serves both passes.
 */
#include "instances_bench.h"

#include "bench_util.h"
#include "synthetic_scene.h"

#include <angles.h>
#include <shape_matcher.h>

#include <opencv2/core/utility.hpp>

#include <cstdio>

namespace bench {

namespace {

constexpr int kCopies = 12;
const cv::Size kPart(64, 40);
const cv::Size kImage(1292, 964);

struct Picture
{
    cv::Mat temp, image;
    std::vector<orv_test::SceneSpec> copies;
};

// Draws centres at random and keeps those far enough from the copies already kept. The loop ends
// only when kCopies have fitted: twelve circles of about 80 px leave most of this image free, but
// more copies or a bigger part could make it run on without end.
Picture make_picture(int index)
{
    const std::uint64_t seed = mix(700000 + std::uint64_t(index));
    cv::RNG rng(seed);
    const cv::Mat source = orv_test::make_object_source(kPart, seed + 1);
    Picture p;
    // Apart by more than the part's diagonal: copies touch at most.
    const double apart = std::hypot(kPart.width, kPart.height) + 4, margin = apart / 2;
    while (int(p.copies.size()) < kCopies) {
        orv_test::SceneSpec spec;
        spec.centre = cv::Point2d(rng.uniform(margin, kImage.width - margin), rng.uniform(margin, kImage.height - margin));
        spec.angle_deg = rng.uniform(-180.0, 180.0);
        // The size grows only when a copy is kept, so the copies get seed + 10 to seed + 21
        // however many draws are rejected, clear of seed + 1 and seed + 2 used for the source and
        // the background.
        spec.seed = seed + 10 + p.copies.size();
        bool clear = true;
        for (const orv_test::SceneSpec &o : p.copies)
            clear = clear && std::hypot(o.centre.x - spec.centre.x, o.centre.y - spec.centre.y) >= apart;
        if (clear)
            p.copies.push_back(spec);
    }
    p.temp = orv_test::template_from_source(source);
    p.image = orv_test::render_instances(orv_test::make_background(kImage, seed + 2), source, p.copies);
    return p;
}

} // namespace

void run_instances(int scenes)
{
    std::printf("\n== %d copies of a %dx%d part, +-180, %dx%d, count %d (%d pictures) ==\n", kCopies, kPart.width,
                kPart.height, kImage.width, kImage.height, kCopies, scenes);
    std::fflush(stdout);
    std::vector<Picture> pictures;
    for (int i = 0; i < scenes; ++i)
        pictures.push_back(make_picture(i));
    orv::SearchParams many;
    many.angle_min = -180;
    many.angle_max = 180;
    many.max_count = kCopies;
    orv::SearchParams one = many;
    one.max_count = 1;

    orv::ShapeMatcher matcher;
    cv::setNumThreads(1);
    int found = 0, within = 0, duplicates = 0, strays = 0;
    Stats pos, angle;
    for (const Picture &p : pictures) {
        const orv::SearchResult r = matcher.search(p.temp, p.image, many);
        std::vector<int> hits(p.copies.size(), 0);
        for (const orv::MatchResult &m : r.matches) {
            int best = -1;
            double best_d = 1.0; // a result more than 1 px from every copy is a stray
            for (size_t k = 0; k < p.copies.size(); ++k) {
                const double d = std::hypot(m.centre.x - p.copies[k].centre.x, m.centre.y - p.copies[k].centre.y);
                if (d < best_d) {
                    best_d = d;
                    best = int(k);
                }
            }
            if (best < 0) {
                ++strays;
                continue;
            }
            // The first result near a copy claims it, even if a later one is closer: with results
            // at 0.8 px and then 0.05 px from the same copy, 0.8 enters the errors and the second
            // only counts as a duplicate.
            if (++hits[size_t(best)] > 1) {
                ++duplicates;
                continue;
            }
            ++found;
            within += best_d <= 0.1;
            pos.add(best_d);
            // Wrapped before the absolute value: 179.9 and -179.9 are 359.8 apart as numbers but
            // 0.2 as directions.
            angle.add(std::abs(orv::wrap_degrees(m.angle - p.copies[size_t(best)].angle_deg)));
        }
    }
    const int total = kCopies * scenes;
    std::printf("  found %d/%d, within 0.1 px %d/%d, duplicates %d, strays %d; pos rms/max %.3f/%.3f px, "
                "angle rms/max %.3f/%.3f deg\n",
                found, total, within, total, duplicates, strays, pos.rms(), pos.max(), angle.rms(), angle.max());
    for (int threads : {1, 2}) {
        cv::setNumThreads(threads);
        Stats t_many, t_one;
        // Every picture has its own template, so the untimed search is needed for each picture,
        // not once per thread count. Without it the search for many would pay for learning the
        // template and the ratio would be skewed.
        for (const Picture &p : pictures) {
            matcher.search(p.temp, p.image, one); // a learnt template: model cached
            auto t0 = Clock::now();
            matcher.search(p.temp, p.image, many);
            t_many.add(ms_since(t0));
            t0 = Clock::now();
            matcher.search(p.temp, p.image, one);
            t_one.add(ms_since(t0));
        }
        std::printf("  search time, %d core%s   count %d median %.2f ms, count 1 median %.2f ms: %.2fx\n", threads,
                    threads > 1 ? "s" : " ", kCopies, t_many.quantile(0.5), t_one.quantile(0.5),
                    t_many.quantile(0.5) / t_one.quantile(0.5));
    }
    std::fflush(stdout);
}

} // namespace bench
