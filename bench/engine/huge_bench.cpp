#include "huge_bench.h"

#include "bench_util.h"
#include "engine_fixture.h"

#include <q_orvprocess.h>

#include <opencv2/core/utility.hpp>

#include <cstdio>

namespace bench {

namespace {

struct HugeCase
{
    int picture;       // picture side
    int side;          // template side, cut from the picture's middle
    double deviation;  // degrees either side
    double lo, hi;     // scale factors
};

// The two searches beyond the memory limit, then the largest ones below
// it that a camera's picture or a picture file may ask for.
const HugeCase kHuge[] = {{8192, 8000, 10, 0.9, 1.1}, {8192, 4000, 180, 0.5, 1.5}, {8192, 64, 180, 1, 1},
                          {8192, 1500, 10, 0.9, 1.1}, {2448, 1000, 180, 0.5, 1.5}, {1292, 200, 180, 1, 1}};
constexpr int kHugeCount = int(sizeof(kHuge) / sizeof(kHuge[0]));

const char *status_name(OrvSearchStatus s)
{
    switch (s) {
    case OrvSearchStatus::found: return "found";
    case OrvSearchStatus::below_min_score: return "below";
    case OrvSearchStatus::template_too_large: return "too large";
    case OrvSearchStatus::too_few_edges: return "too few edges";
    case OrvSearchStatus::refused: return "refused";
    }
    return "?";
}

} // namespace

bool run_huge_case(int index)
{
    if (index < 0 || index >= kHugeCount)
        return false;
    const HugeCase &c = kHuge[index];
    const cv::Mat picture = orv_test::make_background(cv::Size(c.picture, c.picture), 91 + std::uint64_t(index));
    const int at = (c.picture - c.side) / 2;
    cv::Mat temp = picture(cv::Rect(at, at, c.side, c.side)).clone();
    cv::Mat image = picture;
    CTemplateProperty pro = engine_record(engine_params(c.deviation, c.lo, c.hi));
    // Forget the peak of drawing the scene.
    forget_peak();
    const double before = status_mb("VmRSS:");
    Q_OrvProcess process;
    std::vector<OrvMatch> out;
    const OrvSearchCost cost = process.q_search_cost(temp, image, pro);
    const auto t0 = Clock::now();
    process.q_image_match(temp, image, pro, out);
    const double ms = ms_since(t0);
    const double peak = status_mb("VmHWM:");
    std::printf("  %4d^2 in %4d^2, +-%3.0f deg, %3.0f-%3.0f %%  %-8s %8.1f ms  peak RSS %6.1f MB (+%6.1f MB)  "
                "estimated %6.0f MB, work %.2g\n",
                c.side, c.picture, c.deviation, c.lo * 100, c.hi * 100, status_name(process.q_last_report().status),
                ms, peak, peak - before, cost.bytes / (1024.0 * 1024), cost.work);
    return true;
}

void run_huge_table(const char *self)
{
    run_cases_apart(self, "huge searches, through q_image_match", "--huge-case", kHugeCount);
}

} // namespace bench
