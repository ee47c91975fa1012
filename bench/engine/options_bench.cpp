/*
 * Measures what the search options bring and what they cost: a region, a time limit and a
 * don't-care mask, and also how well the reported coverage follows a partly hidden part. scene
 * draws a part at a random pose together with its truth, and search_ms times one search and
 * decides whether it hit. The experiments print their figures and, where there is a target, met or
 * NOT met. run_options runs them in turn on a single OpenCV thread, which the timings rely on.
 */
#include "options_bench.h"

#include "bench_util.h"
#include "drawn_objects.h"
#include "engine_fixture.h"
#include "synthetic_scene.h"

#include <model/shape_model.h>
#include <q_orvprocess.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <ctime>

namespace bench {

namespace {

const cv::Size kPart(64, 40);
const cv::Size kFiveMp(2448, 2048);

CTemplateProperty full_turn()
{
    return engine_record(engine_params(180));
}

struct Scene
{
    cv::Mat temp, image;
    cv::Point2d centre;
    orv_test::SceneSpec spec;
};

// The share of the template's fit points the band of `spec` hides.
double hidden_share(const cv::Mat &temp, const orv_test::SceneSpec &spec)
{
    orv::ShapeModel model;
    // A template without a model or without fit points yields 0, which also avoids dividing by
    // zero below.
    if (!orv::build_shape_model(temp, 0, 2, model) || model.refine.empty())
        return 0;
    const bool left = spec.hidden_side == orv_test::HiddenSide::left;
    // The band is measured from the template's edge, the model's points from its centre. For a
    // width of 64 the centre is 31.5, and the half pixel added below puts the leftmost pixel's
    // centre at 0.5. An occlusion of 0.3 gives a band of 19.2 px: hidden is x < 19.2 on the left
    // or x > 44.8 on the right.
    const double band = spec.occlusion * temp.cols, centre = (temp.cols - 1) * 0.5;
    size_t hidden = 0;
    for (const orv::ModelPoint &p : model.refine) {
        const double x = p.x + centre + 0.5;
        hidden += left ? x < band : x > temp.cols - band;
    }
    return double(hidden) / double(model.refine.size());
}

// `where` bounds the part's centre, not its outline, so callers leave a margin; half the diagonal
// of 64x40 is 37.7 px. The pose is drawn from the seed alone, so the same seed with another
// `occlusion` repeats the scene with a different band, as hidden_coverage needs.
Scene scene(std::uint64_t seed, cv::Size image, cv::Rect where, double occlusion = 0, bool part = false)
{
    cv::RNG rng(seed);
    const cv::Mat source = part ? orv_test::make_part_source(kPart, orv_test::PartShade::flat, seed + 1)
                                : orv_test::make_object_source(kPart, seed + 1);
    orv_test::SceneSpec spec;
    spec.seed = seed;
    spec.angle_deg = rng.uniform(-180.0, 180.0);
    // The part itself is hidden by that share, not the plate around it.
    orv_test::hide_share_of_object(spec, source, occlusion);
    spec.centre = cv::Point2d(rng.uniform(double(where.x), double(where.br().x)),
                              rng.uniform(double(where.y), double(where.br().y)));
    return {orv_test::template_from_source(source),
            orv_test::render_scene(orv_test::make_background(image, seed + 2), source, spec), spec.centre, spec};
}

// Wall time; `cpu`, when given, receives the processor time the search
// took, which other work on a shared core does not inflate.
double search_ms(Q_OrvProcess &process, Scene &s, const OrvSearchOptions &options, bool &found,
                 double *cpu = nullptr)
{
    CTemplateProperty pro = full_turn();
    std::vector<OrvMatch> out;
    // std::clock counts the processor time of the whole process, all threads together; it stands
    // for the search's own work only while nothing else runs in this process.
    const std::clock_t c0 = std::clock();
    const auto t0 = Clock::now();
    // A hit needs a match within 1 px of the true centre. The && also guards out[0], which is read
    // only after a successful search.
    found = process.q_image_match(s.temp, s.image, pro, out, options)
            && std::hypot(out[0].point.x - s.centre.x, out[0].point.y - s.centre.y) < 1;
    const double wall = ms_since(t0);
    if (cpu)
        *cpu = 1000.0 * double(std::clock() - c0) / CLOCKS_PER_SEC;
    return wall;
}

void region_cost(int scenes)
{
    const cv::Rect quarter(kFiveMp.width / 4, kFiveMp.height / 4, kFiveMp.width / 2, kFiveMp.height / 2);
    std::printf("\n== search region: a quarter of %dx%d (%d x %d), 64x40, +-180, 1 core, %d scenes ==\n",
                kFiveMp.width, kFiveMp.height, quarter.width, quarter.height, scenes);
    Q_OrvProcess process;
    Stats whole, region, whole_cpu, region_cpu;
    int found_whole = 0, found_region = 0;
    for (int i = 0; i < scenes; ++i) {
        // The 40 px margin exceeds the part's half diagonal of 37.7, so the part lies fully inside
        // the region at any angle and both searches can find it.
        Scene s = scene(mix(900000 + std::uint64_t(i)), kFiveMp, cv::Rect(quarter.x + 40, quarter.y + 40,
                                                                           quarter.width - 80, quarter.height - 80));
        bool found = false;
        double cpu = 0;
        search_ms(process, s, OrvSearchOptions(), found); // the model, once
        whole.add(search_ms(process, s, OrvSearchOptions(), found, &cpu));
        whole_cpu.add(cpu);
        found_whole += found;
        OrvSearchOptions options;
        options.region = quarter;
        region.add(search_ms(process, s, options, found, &cpu));
        region_cpu.add(cpu);
        found_region += found;
    }
    // Medians, so a few slow searches do not decide the result. If time followed area alone, the
    // ratio would be 0.25.
    const double ratio = region.quantile(0.5) / whole.quantile(0.5);
    const double cpu_ratio = region_cpu.quantile(0.5) / whole_cpu.quantile(0.5);
    std::printf("  before (whole image, the only search there was): median %.1f ms, found %d/%d\n",
                whole.quantile(0.5), found_whole, scenes);
    std::printf("  after  (quarter region):                         median %.1f ms, found %d/%d\n",
                region.quantile(0.5), found_region, scenes);
    std::printf("  region / whole: %.2fx   target <= 0.35x: %s\n", ratio, ratio <= 0.35 ? "met" : "NOT met");
    std::printf("  processor time: whole %.1f ms, region %.1f ms, %.2fx   target <= 0.35x: %s\n",
                whole_cpu.quantile(0.5), region_cpu.quantile(0.5), cpu_ratio, cpu_ratio <= 0.35 ? "met" : "NOT met");
}

// A region keeps fewer coarse candidates than the whole picture: what that
// costs where the true one ranks low, a part 30 % hidden.
void region_hidden(int scenes)
{
    const cv::Size image(1292, 964);
    const cv::Rect quarter(image.width / 4, image.height / 4, image.width / 2, image.height / 2);
    std::printf("\n== search region: a quarter of %dx%d, 64x40 30 %% hidden, +-180, %d scenes ==\n", image.width,
                image.height, scenes);
    Q_OrvProcess process;
    int found_whole = 0, found_region = 0;
    for (int i = 0; i < scenes; ++i) {
        Scene s = scene(mix(940000 + std::uint64_t(i)), image,
                        cv::Rect(quarter.x + 40, quarter.y + 40, quarter.width - 80, quarter.height - 80), 0.3);
        bool found = false;
        search_ms(process, s, OrvSearchOptions(), found);
        found_whole += found;
        OrvSearchOptions options;
        options.region = quarter;
        search_ms(process, s, options, found);
        found_region += found;
    }
    std::printf("  found: whole image %d/%d, quarter region %d/%d\n", found_whole, scenes, found_region, scenes);
}

void time_limit_kept(int runs)
{
    std::printf("\n== time limit: %dx%d, 64x40, +-180, 1 core, %d searches per limit ==\n", kFiveMp.width,
                kFiveMp.height, runs);
    Q_OrvProcess process;
    std::vector<Scene> scenes;
    // Eight scenes made in advance and used in turn, each with its own template, so the process
    // keeps switching between templates. The rectangle keeps the centres 100 px from the borders.
    for (int i = 0; i < 8; ++i)
        scenes.push_back(scene(mix(910000 + std::uint64_t(i)), kFiveMp, cv::Rect(100, 100, 2248, 1848)));
    {
        Stats t;
        int found = 0;
        for (int i = 0; i < runs / 4; ++i) {
            bool f = false;
            t.add(search_ms(process, scenes[size_t(i) % scenes.size()], OrvSearchOptions(), f));
            found += f;
        }
        std::printf("  before (no limit):  p50 %.1f ms, p99 %.1f ms, found %d/%d\n", t.quantile(0.5),
                    t.quantile(0.99), found, runs / 4);
    }
    bool all_met = true;
    for (const double limit : {5.0, 10.0, 20.0}) {
        Stats t;
        int found = 0, timed_out = 0;
        for (int i = 0; i < runs; ++i) {
            OrvSearchOptions options;
            options.time_limit_ms = limit;
            bool f = false;
            t.add(search_ms(process, scenes[size_t(i) % scenes.size()], options, f));
            found += f;
            timed_out += process.q_last_report().timed_out;
        }
        // How far the p99 lies beyond the limit: 13.2 ms at a limit of 10 is 3.2 over and passes.
        // A single limit exceeded by more than 5 ms turns the overall verdict to NOT met.
        const double over = t.quantile(0.99) - limit;
        all_met = all_met && over <= 5;
        std::printf("  after, limit %4.0f ms: p50 %.1f ms, p99 %.1f ms (%+.1f ms against the limit), max %.1f ms, "
                    "timed out %d/%d, found %d/%d\n",
                    limit, t.quantile(0.5), t.quantile(0.99), over, t.max(), timed_out, runs, found, runs);
    }
    std::printf("  p99 within limit + 5 ms at 5, 10 and 20 ms: %s\n", all_met ? "met" : "NOT met");
}

void hidden_coverage(int scenes)
{
    std::printf("\n== coverage of a part 30 %% hidden, 64x40, +-180, 640x480, %d scenes per kind ==\n", scenes);
    std::printf("  before: no coverage was reported, only the score\n");
    Q_OrvProcess process;
    for (const bool part : {true, false}) {
        Stats coverage, score, seen, clean;
        for (int i = 0; i < scenes; ++i) {
            // Doubling i and adding `part` gives the two kinds odd and even inputs, so they do not
            // share one.
            const std::uint64_t seed = mix(920000 + std::uint64_t(i) * 2 + part);
            Scene s = scene(seed, cv::Size(640, 480), cv::Rect(80, 80, 480, 320), 0.3, part);
            CTemplateProperty pro = full_turn();
            std::vector<OrvMatch> out;
            // Scenes that are missed or matched more than 1 px off are left out, so coverage,
            // score and hidden share describe the same scenes.
            if (!process.q_image_match(s.temp, s.image, pro, out)
                || std::hypot(out[0].point.x - s.centre.x, out[0].point.y - s.centre.y) > 1)
                continue;
            coverage.add(out[0].coverage);
            score.add(out[0].score);
            seen.add(1 - hidden_share(s.temp, s.spec));
            // The same scene unhidden: what the part shows at best.
            Scene whole = scene(seed, cv::Size(640, 480), cv::Rect(80, 80, 480, 320), 0, part);
            // `out` is overwritten here, so the hidden scene's coverage and score have to be taken
            // first.
            if (process.q_image_match(whole.temp, whole.image, pro, out))
                clean.add(out[0].coverage);
        }
        // Without values the loop does not run and the mean is 0, which then reports NOT met.
        const auto mean = [](const Stats &st) {
            double m = 0;
            for (double v : st.values)
                m += v / double(std::max<size_t>(st.values.size(), 1));
            return m;
        };
        const bool met = std::abs(mean(coverage) - 0.7) <= 0.05;
        std::printf("  after, %-8s found %zu/%d: coverage mean %.3f (p5 %.3f, p95 %.3f), score median %.3f   "
                    "target 0.70 +- 0.05: %s\n",
                    part ? "part" : "textured", coverage.values.size(), scenes, mean(coverage),
                    coverage.quantile(0.05), coverage.quantile(0.95), score.quantile(0.5), met ? "met" : "NOT met");
        // The product is the coverage to expect: if the unhidden part shows 0.95 and the band
        // leaves 0.70 of the points, about 0.665.
        std::printf("         the band hides %.3f of the fit points (1 - that: %.3f); the unhidden scenes' coverage "
                    "%.3f, times that: %.3f\n",
                    1 - mean(seen), mean(seen), mean(clean), mean(clean) * mean(seen));
    }
}

void mask_invariance(int scenes)
{
    std::printf("\n== don't-care mask: a 22 x 16 label of the 64x40 template filled with noise, +-180, 320x240, "
                "%d scenes ==\n",
                scenes);
    const cv::Rect label(8, 10, 22, 16);
    // 255 marks pixels that count, 0 those to ignore.
    cv::Mat mask(kPart, CV_8U, cv::Scalar(255));
    mask(label).setTo(0);
    Q_OrvProcess process;
    // Both passes use the same seeds and so the same scenes; the first shows how much the noise
    // disturbs an unmasked search.
    for (const bool masked : {false, true}) {
        Stats score, pose;
        int lost = 0;
        for (int i = 0; i < scenes; ++i) {
            const std::uint64_t seed = mix(930000 + std::uint64_t(i));
            cv::RNG rng(seed);
            const cv::Mat source = orv_test::make_object_source(kPart, seed + 1);
            orv_test::SceneSpec spec;
            spec.seed = seed;
            spec.angle_deg = rng.uniform(-180.0, 180.0);
            spec.centre = cv::Point2d(rng.uniform(120.0, 200.0), rng.uniform(90.0, 150.0));
            cv::Mat noise(label.size(), CV_8U);
            rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
            const int super = source.cols / kPart.width;
            // Cloned because a plain cv::Mat copy shares its pixels, and the noise would then
            // reach the clean source and the template cut from it.
            cv::Mat noisy_source = source.clone(), big;
            // The source is finer than the template by `super`, so the label and its noise are
            // scaled up by it; each noise pixel becomes the block of one template pixel.
            cv::resize(noise, big, label.size() * super, 0, 0, cv::INTER_NEAREST);
            big.copyTo(noisy_source(cv::Rect(label.tl() * super, label.size() * super)));
            const cv::Mat background = orv_test::make_background(cv::Size(320, 240), seed + 2);
            // Both pictures use the same background and spec, so the label's content is what
            // differs.
            cv::Mat plain = orv_test::render_scene(background, source, spec);
            cv::Mat noisy = orv_test::render_scene(background, noisy_source, spec);
            cv::Mat temp = orv_test::template_from_source(source);
            OrvSearchOptions options;
            if (masked)
                options.mask = mask;
            CTemplateProperty pro = full_turn();
            std::vector<OrvMatch> a, b;
            if (!process.q_image_match(temp, plain, pro, a, options)
                || !process.q_image_match(temp, noisy, pro, b, options)) {
                ++lost;
                continue;
            }
            score.add(std::abs(a[0].score - b[0].score));
            pose.add(std::hypot(a[0].point.x - b[0].point.x, a[0].point.y - b[0].point.y));
        }
        const bool met = score.max() <= 0.01 && pose.max() <= 0.02;
        std::printf("  %s: score change max %.4f (median %.4f), pose change max %.4f px (median %.4f), "
                    "not found in one of the two %d%s\n",
                    masked ? "after  (masked)  " : "before (no mask) ", score.max(), score.quantile(0.5), pose.max(),
                    pose.quantile(0.5), lost,
                    masked ? (met ? "   target <= 0.01 and <= 0.02 px: met" : "   target <= 0.01 and <= 0.02 px: NOT met")
                           : "");
    }
}

} // namespace

void run_options(int scenes)
{
    cv::setNumThreads(1);
    // Scene counts are scaled per experiment: `scenes` = 20 gives 10, 100, 40 per kind and 20. The
    // time limit test keeps 200 searches per limit whatever `scenes` is, since a p99 from a
    // handful of searches would say little.
    region_cost(std::max(5, scenes / 2));
    region_hidden(scenes * 5);
    time_limit_kept(200);
    hidden_coverage(scenes * 2);
    mask_invariance(scenes);
    std::fflush(stdout);
}

} // namespace bench
