/*
 * Scores each positioning mode on rendered marks whose true point is known. accuracy compares a
 * mode with plain shape search in the same scenes, with and without part of the mark hidden, and
 * rectangle checks how much the point shifts when the template is cut differently. Both take their
 * scenes from make_scene, which repeats a pose for the same mark and index, and go through search,
 * the one place that calls the engine. write_mode_pictures uses the same search to draw the
 * results.
 */
#include "modes_bench.h"

#include "bench_util.h"
#include "engine_fixture.h"
#include "feature_marks.h"
#include "synthetic_scene.h"

#include <q_orvprocess.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <string>

namespace bench {

namespace {

using orv_test::Mark;

struct MarkCase
{
    const char *name;
    Mark mark;
    eTemplateCenType mode;
    orv_test::HiddenSide hidden; // the side hidden, away from the point
};

// write_mode_pictures pairs these with its file names by index, so a change of order or count has
// to be made there too.
const MarkCase kCases[] = {
    {"corner", Mark::corner, cen_single_l, orv_test::HiddenSide::left},
    {"facing corners", Mark::facing_corners, cen_double_l, orv_test::HiddenSide::left},
    {"H", Mark::h, cen_h_point, orv_test::HiddenSide::top},
    {"cross", Mark::cross, cen_intersection, orv_test::HiddenSide::right},
    {"X", Mark::x, cen_intersection, orv_test::HiddenSide::left},
};
const int kSizes[] = {48, 96, 200};

struct Scene
{
    cv::Mat image;
    orv_test::SceneSpec spec;
    cv::Point2d point, centre;
};

// The random draws depend on `index` and the mark's size only. Occlusion is merely passed on to
// the renderer, so the same index with and without it gives the same pose and background, and the
// two errors can be compared.
Scene make_scene(const orv_test::MarkSource &mark, int index, double occlusion, orv_test::HiddenSide side)
{
    cv::RNG rng(mix(std::uint64_t(index) * 7 + 1));
    const cv::Size templ(mark.source8.cols / 8, mark.source8.rows / 8);
    // Half the diagonal plus 4 px, so that the mark fits at any angle. The picture grows with it:
    // a 200x200 template gives a reach of 145 and a side of 370, which leaves the centre 80 px to
    // vary in; small marks get 320.
    const int reach = int(std::hypot(templ.width, templ.height) / 2) + 4;
    const int side_px = std::max(320, 2 * reach + 80);
    Scene s;
    s.spec.centre = cv::Point2d(rng.uniform(double(reach), double(side_px - reach)),
                                rng.uniform(double(reach), double(side_px - reach)));
    s.spec.angle_deg = rng.uniform(-180.0, 180.0);
    s.spec.noise_sigma = 5;
    s.spec.seed = std::uint64_t(index) + 11;
    s.spec.occlusion = occlusion;
    s.spec.hidden_side = side;
    s.image = orv_test::render_scene(orv_test::make_background(cv::Size(side_px, side_px), s.spec.seed), mark.source8,
                                     s.spec);
    s.point = orv_test::point_in_scene(mark, s.spec);
    s.centre = s.spec.centre;
    return s;
}

double distance(const cv::Point2f &a, const cv::Point2d &b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

// The feature point the pose alone predicts: the template's point placed
// by the found centre and angle.
cv::Point2d predicted(const orv_test::MarkSource &mark, const OrvMatch &m)
{
    orv_test::SceneSpec at;
    at.centre = cv::Point2d(m.centre.x, m.centre.y);
    at.angle_deg = m.angle;
    at.scale = m.scale;
    return orv_test::point_in_scene(mark, at);
}

// `ms`, when given, receives the least time of three searches.
bool search(Q_OrvProcess &process, cv::Mat temp, cv::Mat image, eTemplateCenType mode, OrvMatch &out, double *ms)
{
    // `out` is written only on success and otherwise keeps what the caller had in it; the result
    // is that of the last run.
    CTemplateProperty pro = full_turn_record(mode);
    std::vector<OrvMatch> found;
    bool ok = false;
    for (int run = 0; run < (ms ? 3 : 1); ++run) {
        const Clock::time_point t0 = Clock::now();
        ok = process.q_image_match(temp, image, pro, found);
        // The first run sets the value, so whatever the caller left in `ms` does not count. The
        // least of three drops delays from other work on the machine.
        if (ms)
            *ms = run == 0 ? ms_since(t0) : std::min(*ms, ms_since(t0));
    }
    if (ok)
        out = found.front();
    return ok;
}

void accuracy(const MarkCase &c, int size, int scenes)
{
    const orv_test::MarkSource mark = orv_test::make_mark_source(c.mark, size);
    const cv::Mat temp = orv_test::template_from_source(mark.source8);
    Q_OrvProcess process;
    Stats point, centre0, predicted0, hidden;
    double t_mode = 0, t_shape = 0;
    int missed = 0, missed0 = 0, missed_hidden = 0, missed0_hidden = 0;
    for (int i = 0; i < scenes; ++i) {
        // Each size starts its own block of indices, at 48000, 96000 and 200000. rectangle numbers
        // its scenes the same way and so meets the same ones.
        const Scene s = make_scene(mark, size * 1000 + i, 0, c.hidden);
        OrvMatch m, m0;
        double ms = 0, ms0 = 0;
        // Once each untimed, so both searches time with their models built.
        search(process, temp, s.image, c.mode, m, nullptr);
        search(process, temp, s.image, cen_shape, m0, nullptr);
        // Mode 0 is judged twice: its point against the true centre, and the feature point its
        // pose implies against the true one. The second shows what measuring the mark itself adds
        // over the pose alone.
        if (search(process, temp, s.image, cen_shape, m0, &ms0)) {
            centre0.add(distance(m0.point, s.centre));
            predicted0.add(cv::norm(predicted(mark, m0) - s.point));
        } else {
            ++missed0;
        }
        if (search(process, temp, s.image, c.mode, m, &ms))
            point.add(distance(m.point, s.point));
        else
            ++missed;
        // Misses are timed too, which is why the sums are divided by `scenes` below.
        t_mode += ms;
        t_shape += ms0;
        const double share = orv_test::occlusion_hiding(mark, 0.3, c.hidden);
        const Scene h = make_scene(mark, size * 1000 + i, share, c.hidden);
        if (search(process, temp, h.image, c.mode, m, nullptr))
            hidden.add(distance(m.point, h.point));
        else
            ++missed_hidden;
        if (!search(process, temp, h.image, cen_shape, m0, nullptr))
            ++missed0_hidden;
    }
    std::printf("%-15s %4d  %6.3f %6.3f %3d | %6.3f %6.3f %3d | %6.3f %6.3f | %6.3f %6.3f %3d %3d | %6.2f %6.2f %5.2f\n",
                c.name, size, point.rms(), point.max(), missed, centre0.rms(), centre0.max(), missed0,
                predicted0.rms(), predicted0.max(), hidden.rms(), hidden.max(), missed_hidden, missed0_hidden,
                t_mode / scenes,
                t_shape / scenes, t_shape > 0 ? t_mode / t_shape : 0.0);
}

// The point's largest movement when the template is cut with every side
// up to 4 px further out or in, searched in the same scenes.
void rectangle(const MarkCase &c, int size, int scenes)
{
    const orv_test::MarkSource base = orv_test::make_mark_source(c.mark, size);
    // Measured against the point found with the base template, not the true one: an error both
    // share cancels out, and only the effect of the cut remains.
    Stats moved;
    int missed = 0;
    for (int i = 0; i < scenes; ++i) {
        const Scene s = make_scene(base, size * 1000 + i, 0, c.hidden);
        Q_OrvProcess process;
        OrvMatch ref;
        if (!search(process, orv_test::template_from_source(base.source8), s.image, c.mode, ref, nullptr)) {
            // Without a reference the four changed cuts cannot be compared; the scene counts as
            // one miss, while a scene with a reference can add up to four.
            ++missed;
            continue;
        }
        for (int change : {-4, -2, 2, 4}) {
            const orv_test::MarkSource other = orv_test::make_mark_source(c.mark, size, change);
            OrvMatch m;
            if (search(process, orv_test::template_from_source(other.source8), s.image, c.mode, m, nullptr))
                moved.add(distance(m.point, cv::Point2d(ref.point.x, ref.point.y)));
            else
                ++missed;
        }
    }
    std::printf("%-15s %4d  %6.4f %6.4f %3d\n", c.name, size, moved.rms(), moved.max(), missed);
}

} // namespace

bool write_mode_pictures(const char *dir)
{
    constexpr int kZoom = 3;
    const char *files[] = {"corner", "facing_corners", "h", "cross", "x"};
    bool all = true;
    for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i) {
        const MarkCase &c = kCases[i];
        const orv_test::MarkSource mark = orv_test::make_mark_source(c.mark, 72);
        orv_test::SceneSpec spec;
        spec.centre = cv::Point2d(80.3, 80.6);
        spec.angle_deg = 20;
        spec.noise_sigma = 5;
        spec.seed = 3;
        const cv::Mat image =
            orv_test::render_scene(orv_test::make_background(cv::Size(160, 160), 3), mark.source8, spec);
        Q_OrvProcess process;
        OrvMatch m;
        if (!search(process, orv_test::template_from_source(mark.source8), image, c.mode, m, nullptr)) {
            std::printf("%s: not found\n", c.name);
            // A failure is remembered for the result, and the remaining pictures are still made.
            all = false;
            continue;
        }
        cv::Mat big, colour;
        // Nearest neighbour keeps each source pixel visible as a 3x3 block.
        cv::resize(image, big, image.size() * kZoom, 0, 0, cv::INTER_NEAREST);
        cv::cvtColor(big, colour, cv::COLOR_GRAY2BGR);
        // Pixel centres at whole numbers: pixel u spans u - 0.5 .. u + 0.5.
        auto at = [](cv::Point2f p) { return cv::Point2f((p.x + 0.5f) * kZoom, (p.y + 0.5f) * kZoom); };
        for (const OrvSegment &l : m.lines)
            cv::line(colour, at(l.from), at(l.to), cv::Scalar(255, 220, 0), 1, cv::LINE_AA);
        const cv::Point2f p = at(m.point);
        cv::line(colour, p - cv::Point2f(9, 0), p + cv::Point2f(9, 0), cv::Scalar(0, 0, 255), 2, cv::LINE_AA);
        cv::line(colour, p - cv::Point2f(0, 9), p + cv::Point2f(0, 9), cv::Scalar(0, 0, 255), 2, cv::LINE_AA);
        // The cross and the X share a mode number, so the mark's name is what keeps their files
        // apart.
        const std::string path = std::string(dir) + "/mode_" + std::to_string(int(c.mode)) + "_" + files[i] + ".png";
        if (!cv::imwrite(path, colour)) {
            std::printf("%s: not written\n", path.c_str());
            all = false;
        }
    }
    return all;
}

void run_modes(int scenes)
{
    std::printf("Positioning modes: error of the point in px, noise sigma 5, full turn, %d scenes per row\n", scenes);
    std::printf("%-15s %4s  %-17s | %-17s | %-13s | %-21s | %s\n", "mark", "size", "mode: rms max miss",
                "mode 0 centre", "mode 0 predicted", "30 % hidden: miss, mode 0 miss", "ms mode, mode 0, ratio");
    for (const MarkCase &c : kCases)
        for (int size : kSizes)
            accuracy(c, size, scenes);
    std::printf("\nLearning rectangle 4 px larger or smaller per side: movement of the point, px\n");
    std::printf("%-15s %4s  %6s %6s %3s\n", "mark", "size", "rms", "max", "miss");
    // Each scene here costs up to five searches; `scenes` = 20 gives 5 scenes a row, and 2 is the
    // least.
    for (const MarkCase &c : kCases)
        for (int size : {48, 96})
            rectangle(c, size, std::max(2, scenes / 4));
}

} // namespace bench
