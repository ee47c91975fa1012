/*
 * Times one template search for each scale range and reports its peak memory. run_range_table
 * passes the program's path and the number of ranges to run_cases_apart, and run_range_case
 * measures and prints a single row. Within a row the order matters: the scene is drawn, the memory
 * peak is reset, the first search builds the models, and only then are the repeats timed.
 */
#include "range_bench.h"

#include "bench_util.h"
#include "engine_fixture.h"

#include <q_orvprocess.h>

#include <opencv2/core/utility.hpp>

#include <cstdio>

namespace bench {

namespace {

struct RangeCase
{
    cv::Size templ;
    double lo, hi; // scale factors
};

// The issue-style wide ranges beside the narrow one they are measured
// against (the first row of each size).
const RangeCase kRanges[] = {
    {{64, 40}, 0.9, 1.1},   {{64, 40}, 0.7, 1.3},   {{64, 40}, 0.5, 2.0},  {{64, 40}, 0.25, 1.75},
    {{64, 40}, 0.25, 4.0},  {{64, 40}, 0.01, 1.99}, {{64, 40}, 0.01, 10.0}, {{200, 200}, 0.9, 1.1},
    {{200, 200}, 0.5, 2.0}, {{200, 200}, 0.1, 1.9}, {{200, 200}, 0.25, 4.0}, {{200, 200}, 0.01, 10.0},
};
// Derived from the table, so a new row is accepted by the index check and run by run_range_table
// without another edit.
constexpr int kRangeCount = int(sizeof(kRanges) / sizeof(kRanges[0]));

} // namespace

bool run_range_case(int index)
{
    if (index < 0 || index >= kRangeCount)
        return false;
    const RangeCase &c = kRanges[index];
    const EngineScene s = engine_scene(c.templ, cv::Point2d(640.3, 480.7), 33.3, 1.0, 77 + std::uint64_t(index), false,
                                       cv::Size(1292, 964));
    orv::SearchParams p = engine_params(180, c.lo, c.hi);
    CTemplateProperty pro = engine_record(p);
    cv::Mat temp = s.temp, image = s.image;
    // Forget the peak of drawing the scene.
    forget_peak();
    // Taken once the scene is in memory, so the bracketed figure is what the search added, not
    // what the process already held.
    const double before = status_mb("VmRSS:");
    Q_OrvProcess process;
    std::vector<OrvMatch> out;
    const auto t0 = Clock::now();
    const bool found = process.q_image_match(temp, image, pro, out); // builds the models
    const double first = ms_since(t0);
    // The repeats use the same process and record as the first call, so the median excludes model
    // building.
    Stats t;
    for (int i = 0; i < 5; ++i) {
        const auto t1 = Clock::now();
        process.q_image_match(temp, image, pro, out);
        t.add(ms_since(t1));
    }
    // found is tested first because out[0] may not exist after a miss. Only the position counts,
    // to within 0.5 px; angle and scale are not compared.
    const bool right = found && std::hypot(out[0].centre.x - s.centre.x, out[0].centre.y - s.centre.y) < 0.5;
    const double peak = status_mb("VmHWM:");
    std::printf("  %3dx%-3d %3.0f-%4.0f %%  %-6s median %7.1f ms (first, building the models, %7.1f ms)  "
                "peak RSS %5.1f MB (+%5.1f MB)\n",
                c.templ.width, c.templ.height, c.lo * 100, c.hi * 100, right ? "found" : "MISSED", t.quantile(0.5),
                first, peak, peak - before);
    // True means the index was known; a row printed as MISSED returns true as well.
    return true;
}

void run_range_table(const char *self)
{
    run_cases_apart(self, "scale ranges, +-180, 1292x964, through q_image_match", "--range-case", kRangeCount);
}

} // namespace bench
