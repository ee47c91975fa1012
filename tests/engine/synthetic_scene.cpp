/*
 * Draws seeded test pictures: an object source at 8 times the template's size, the template
 * reduced from it, a cluttered background, and that object blended into the background at a known
 * pose. The template and the warped object come from the same source pixels, so a pose found in
 * the scene can be held against the one in its SceneSpec. Each random step builds its own
 * generator from a seed, so the noise does not depend on whether a side was drawn.
 * hide_share_of_object has to run before render_scene and with the same source, because it writes
 * the occlusion fields that render_scene reads.
 */
#include "synthetic_scene.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace orv_test {

namespace {

// Source pixels per template pixel along each axis. The 3.5 in render_scene is (8 - 1) / 2 and has
// to change with it.
constexpr int kSuper = 8;

// Sizes and thicknesses are multiples of unit, so passing kSuper on an 8x picture gives shapes
// that are again whole template pixels after the reduction.
void draw_clutter(cv::Mat &img, cv::RNG &rng, int count, int unit)
{
    const int w = img.cols, h = img.rows;
    for (int i = 0; i < count; ++i) {
        const cv::Scalar grey(rng.uniform(0, 256));
        const cv::Point a(rng.uniform(0, w), rng.uniform(0, h));
        switch (rng.uniform(0, 3)) {
        case 0: {
            const bool horizontal = rng.uniform(0, 2) == 0;
            // The second end shares a row or a column with the first, so lines are never slanted.
            // The upper bound of uniform is exclusive: thickness is 1 to 3 units.
            const cv::Point b = horizontal ? cv::Point(rng.uniform(0, w), a.y) : cv::Point(a.x, rng.uniform(0, h));
            cv::line(img, a, b, grey, std::max(1, unit * rng.uniform(1, 4)), cv::LINE_AA);
            break;
        }
        case 1: {
            const cv::Point b(a.x + unit * rng.uniform(4, 40), a.y + unit * rng.uniform(4, 40));
            cv::rectangle(img, a, b, grey, rng.uniform(0, 2) ? cv::FILLED : std::max(1, unit), cv::LINE_AA);
            break;
        }
        default:
            cv::circle(img, a, unit * rng.uniform(3, 25), grey, rng.uniform(0, 2) ? cv::FILLED : std::max(1, unit),
                       cv::LINE_AA);
            break;
        }
    }
}

cv::Mat filtered_noise(cv::Size size, cv::RNG &rng, double sigma)
{
    cv::Mat noise(size, CV_8U);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat smooth;
    cv::GaussianBlur(noise, smooth, cv::Size(0, 0), sigma);
    // Blurring pulls the noise towards its mean, so the contrast is stretched again afterwards.
    // Ending at 40 and 215 leaves greys on both sides that only clutter reaches.
    cv::normalize(smooth, smooth, 40, 215, cv::NORM_MINMAX);
    return smooth;
}

} // namespace

cv::Mat make_object_source(cv::Size templ, std::uint64_t seed)
{
    cv::RNG rng(seed * 7919 + 3);
    const cv::Mat base = filtered_noise(templ, rng, 1.5);
    cv::Mat big;
    // The noise is made at template size and then enlarged, since noise made at 8x would mostly
    // average out in the reduction. Clutter is drawn after enlarging, to keep its edges sharp.
    cv::resize(base, big, cv::Size(templ.width * kSuper, templ.height * kSuper), 0, 0, cv::INTER_CUBIC);
    draw_clutter(big, rng, 4 + templ.area() / 800, kSuper);
    return big;
}

cv::Mat template_from_source(const cv::Mat &source8)
{
    cv::Mat t;
    // Each template pixel is the mean of an 8x8 block, provided the source's sides are multiples
    // of kSuper.
    cv::resize(source8, t, cv::Size(source8.cols / kSuper, source8.rows / kSuper), 0, 0, cv::INTER_AREA);
    return t;
}

cv::Mat make_background(cv::Size size, std::uint64_t seed)
{
    cv::RNG rng(seed * 104729 + 11);
    cv::Mat bg = filtered_noise(size, rng, 2.5);
    draw_clutter(bg, rng, 20 + size.area() / 6000, 1);
    return bg;
}

void hide_share_of_object(SceneSpec &spec, const cv::Mat &source8, double share)
{
    if (share <= 0) {
        spec.occlusion = 0;
        return;
    }
    const bool top = spec.hidden_side == HiddenSide::top;
    bool left = spec.hidden_side == HiddenSide::left;
    if (spec.hidden_side == HiddenSide::left_or_right) {
        // Same seed formula and same first draw as in render_scene, which is what makes both
        // choose the same side.
        cv::RNG rng(spec.seed * 31 + 5);
        left = rng.uniform(0, 2) != 0;
    }
    cv::Mat plate;
    cv::compare(source8, cv::Scalar(source8.at<std::uint8_t>(0, 0)), plate, cv::CMP_NE);
    cv::Mat shown; // per column (row), whether anything there is not plate
    // Reducing along dimension 1 leaves one value per row, along 0 one per column; either way a
    // single index reaches it below.
    cv::reduce(plate, shown, top ? 1 : 0, cv::REDUCE_MAX);
    const int length = int(shown.total());
    int first = 0, last = length - 1;
    // Only a frame of one grey is a plate; else the object fills the source.
    const int w = source8.cols - 1, h = source8.rows - 1;
    const bool framed = !cv::countNonZero(plate.row(0)) && !cv::countNonZero(plate.row(h))
                        && !cv::countNonZero(plate.col(0)) && !cv::countNonZero(plate.col(w));
    while (framed && first < last && !shown.at<std::uint8_t>(first))
        ++first;
    while (framed && last > first && !shown.at<std::uint8_t>(last))
        --last;
    const double object = last - first + 1;
    const double margin = top || left ? first : length - 1 - last;
    // The band must first cross the plate margin on its side. With 800 columns, the object in 160
    // to 559 and a share of 0.25, the left gives (160 + 100) / 800 = 0.325 and the right (240 +
    // 100) / 800 = 0.425.
    spec.occlusion = (margin + share * object) / length;
    spec.hidden_side = top ? HiddenSide::top : left ? HiddenSide::left : HiddenSide::right;
}

cv::Mat render_scene(const cv::Mat &background, const cv::Mat &source8, const SceneSpec &spec)
{
    cv::Mat scene;
    // Floating point until the end, so blending, gain and noise are neither rounded nor clipped in
    // between. The caller's background is left as it was.
    background.convertTo(scene, CV_32F);
    if (spec.with_object) {
        const cv::Size templ(source8.cols / kSuper, source8.rows / kSuper);
        const cv::Point2d c((templ.width - 1) * 0.5, (templ.height - 1) * 0.5);
        const double a = spec.angle_deg * CV_PI / 180.0;
        const cv::Matx22d A(spec.scale * std::cos(a), -spec.scale * std::sin(a), spec.scale * std::sin(a),
                            spec.scale * std::cos(a));
        // Half the scaled diagonal plus 2 pixels, which holds the object at any angle.
        const double half = 0.5 * spec.scale * std::hypot(templ.width, templ.height) + 2;
        const cv::Rect box = cv::Rect(int(std::floor(spec.centre.x - half)), int(std::floor(spec.centre.y - half)),
                                      int(2 * half) + 2, int(2 * half) + 2)
                             & cv::Rect(0, 0, scene.cols, scene.rows);
        // Template pixel u has its centre at 8u + 3.5 in the source, and so
        // does scene pixel v in the 8x box.
        const cv::Point2d shift = kSuper * (spec.centre - cv::Point2d(box.tl())) + cv::Point2d(3.5, 3.5)
                                  - A * (cv::Point2d(3.5, 3.5) + kSuper * c);
        // Maps source to box; warpAffine inverts it itself. For an unrotated 100x100 template
        // centred at x = 200, the box starts at 127 and the shift is 8 * (200 - 127 - 49.5) = 188.
        const cv::Matx23d m(A(0, 0), A(0, 1), shift.x, A(1, 0), A(1, 1), shift.y);
        cv::Mat object;
        if (spec.inverted)
            cv::bitwise_not(source8, object);
        else
            object = source8;
        // The mask is cut in source coordinates and warped with the object's matrix, so the hidden
        // band turns and scales with the object.
        cv::Mat alpha(source8.size(), CV_8U, cv::Scalar(255));
        if (spec.occlusion > 0) {
            cv::RNG rng(spec.seed * 31 + 5);
            if (spec.hidden_side == HiddenSide::top) {
                alpha(cv::Rect(0, 0, source8.cols, int(std::lround(spec.occlusion * source8.rows)))).setTo(0);
            } else {
                const int strip = int(std::lround(spec.occlusion * source8.cols));
                const bool left = spec.hidden_side == HiddenSide::left
                                  || (spec.hidden_side == HiddenSide::left_or_right && rng.uniform(0, 2));
                alpha(cv::Rect(left ? 0 : source8.cols - strip, 0, strip, source8.rows)).setTo(0);
            }
        }
        const cv::Size big(box.width * kSuper, box.height * kSuper);
        cv::Mat warped, warped_alpha;
        cv::warpAffine(object, warped, m, big, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::warpAffine(alpha, warped_alpha, m, big, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::Mat small, small_alpha;
        cv::resize(warped, small, box.size(), 0, 0, cv::INTER_AREA);
        cv::resize(warped_alpha, small_alpha, box.size(), 0, 0, cv::INTER_AREA);
        cv::Mat obj_f, alpha_f;
        small.convertTo(obj_f, CV_32F);
        small_alpha.convertTo(alpha_f, CV_32F, 1.0 / 255.0);
        cv::Mat region = scene(box);
        const cv::Mat blended = region.mul(1.0 - alpha_f) + obj_f.mul(alpha_f);
        blended.copyTo(region);
    }
    // Gain about mid-grey, so a gain of 2 stretches contrast rather than
    // saturating the whole picture.
    scene = (scene - 128.0) * spec.gain + (128.0 + spec.offset);
    // Runs from -ramp / 2 at the left edge to just under +ramp / 2 at the right, leaving the
    // middle column's grey as it is.
    if (spec.ramp != 0) {
        for (int y = 0; y < scene.rows; ++y) {
            float *row = scene.ptr<float>(y);
            for (int x = 0; x < scene.cols; ++x)
                row[x] += float(spec.ramp * (double(x) / scene.cols - 0.5));
        }
    }
    // Added after the gain, so noise_sigma is in grey levels of the finished picture.
    if (spec.noise_sigma > 0) {
        cv::RNG rng(spec.seed * 977 + 1);
        cv::Mat noise(scene.size(), CV_32F);
        rng.fill(noise, cv::RNG::NORMAL, 0, spec.noise_sigma);
        scene += noise;
    }
    cv::Mat out;
    scene.convertTo(out, CV_8U);
    return out;
}

cv::Mat render_instances(const cv::Mat &background, const cv::Mat &source8, const std::vector<SceneSpec> &specs)
{
    // Each pass degrades the whole picture so far, so a later spec's gain, ramp and noise also act
    // on earlier instances. With no specs the result shares the background's pixels.
    cv::Mat scene = background;
    for (const SceneSpec &spec : specs)
        scene = render_scene(scene, source8, spec);
    return scene;
}

} // namespace orv_test
