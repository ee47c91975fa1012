/*
 * Checks the shape matcher against synthetic scenes whose pose is known. A textured template is
 * warped into a different textured background, and one ShapeMatcher searches the results in turn,
 * so its cached models and buffers carry over between checks. Each check that holds adds one to
 * the returned count.
 */
#include "self_test.h"

#include "shape_matcher.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace orv {

namespace {

cv::Mat texture(cv::Size size, std::uint64_t seed)
{
    cv::RNG rng(seed);
    cv::Mat noise(size, CV_8U);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat smooth;
    cv::GaussianBlur(noise, smooth, cv::Size(0, 0), 2.0);
    // The stretch to 30..220 restores contrast lost in the blur; rectangles drawn afterwards may
    // go beyond that range.
    cv::normalize(smooth, smooth, 30, 220, cv::NORM_MINMAX);
    for (int i = 0; i < 6; ++i) {
        const cv::Point a(rng.uniform(0, size.width), rng.uniform(0, size.height));
        const cv::Point b(rng.uniform(0, size.width), rng.uniform(0, size.height));
        cv::rectangle(smooth, a, b, cv::Scalar(rng.uniform(0, 256)), cv::FILLED);
    }
    return smooth;
}

cv::Mat place(const cv::Mat &background, const cv::Mat &object, cv::Point2d centre, double deg, double scale)
{
    const double a = deg * CV_PI / 180.0;
    const double c = scale * std::cos(a), s = scale * std::sin(a);
    const double ox = (object.cols - 1) * 0.5, oy = (object.rows - 1) * 0.5;
    // Translation puts the object's centre, (31.5, 23.5) for 64 x 48, exactly on `centre`, the
    // point MatchResult::centre reports.
    const cv::Matx23d m(c, -s, centre.x - (c * ox - s * oy), s, c, centre.y - (s * ox + c * oy));
    cv::Mat scene = background.clone();
    // The transparent border leaves pixels outside the object untouched, so `scene` must already
    // hold the background.
    cv::warpAffine(object, scene, m, scene.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    return scene;
}

CTemplateProperty record(int deviation, int positive)
{
    CTemplateProperty pro;
    pro.type = temp_type_default;
    pro.cen_type = cen_shape;
    // A deviation of 40 gives 60 to 140.
    pro.degree_start = 100 - deviation;
    pro.degree_end = 100 + deviation;
    pro.scale_start = 95;
    pro.scale_end = 105;
    pro.grad_th = 0;
    pro.positive = positive;
    return pro;
}

} // namespace

int run_self_test()
{
    const cv::Mat temp = texture(cv::Size(64, 48), 7);
    const cv::Mat background = texture(cv::Size(320, 240), 11);
    // Fractional coordinates make the half-pixel tolerance test subpixel refinement.
    const cv::Point2d truth(161.3, 118.6);
    const double truth_deg = 23.0, truth_scale = 1.02;
    const cv::Mat scene = place(background, temp, truth, truth_deg, truth_scale);
    cv::Mat inverted_object;
    // Each grey v becomes 255 - v, reversing the object's edge directions but not their places.
    cv::bitwise_not(temp, inverted_object);
    const cv::Mat inverted = place(background, inverted_object, truth, truth_deg, truth_scale);

    ShapeMatcher matcher;
    int passed = 0;
    MatchResult first;
    const bool found = matcher.find(temp, scene, record(40, 1), first);
    if (found && std::hypot(first.centre.x - truth.x, first.centre.y - truth.y) <= 0.5)
        ++passed;
    if (found && std::abs(first.angle - truth_deg) <= 0.5 && std::abs(first.scale - truth_scale) <= 0.01)
        ++passed;
    MatchResult again;
    // Exact equality: reused state must not change a result.
    if (found && matcher.find(temp, scene, record(40, 1), again) && again.centre == first.centre
        && again.angle == first.angle && again.scale == first.scale)
        ++passed;
    MatchResult other;
    if (!matcher.find(temp, inverted, record(40, 1), other))
        ++passed;
    if (matcher.find(temp, inverted, record(40, 0), other) && other.inverted
        && std::hypot(other.centre.x - truth.x, other.centre.y - truth.y) <= 0.5)
        ++passed;
    if (!matcher.find(temp, background, record(40, 0), other))
        ++passed;
    // No positive scale fits an empty image, so the search ends before building a pyramid.
    if (!matcher.find(temp, cv::Mat(), record(40, 0), other))
        ++passed;
    // Seven when every check holds; a failed first search forfeits three.
    return passed;
}

} // namespace orv
