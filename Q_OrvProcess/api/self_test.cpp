/*
 * Checks the matcher end to end on pictures whose answer is known. Repeatable random textures
 * serve as template and background, the template is pasted in at a chosen pose, and the public
 * interface has to report that pose. Each condition met adds one to the total. The first search's
 * result feeds the first three checks, so its failure costs all three.
 */
#include "api/self_test.h"

#include "q_orvprocess.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace orv {

namespace {

// A fixed seed repeats the same picture. The blur turns single-pixel noise into soft blobs, and
// the filled rectangles add sharp edges.
cv::Mat texture(cv::Size size, std::uint64_t seed)
{
    cv::RNG rng(seed);
    cv::Mat noise(size, CV_8U);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat smooth;
    cv::GaussianBlur(noise, smooth, cv::Size(0, 0), 2.0);
    // Blurring pulls noise towards mid-grey, so the contrast is stretched again before the
    // rectangles go on.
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
    // Pixel centres sit at whole coordinates, so a 64 x 48 object has its centre at 31.5, 23.5.
    const double ox = (object.cols - 1) * 0.5, oy = (object.rows - 1) * 0.5;
    // The shift is the wanted centre minus the turned and scaled object centre, so the object's
    // centre lands exactly on `centre`. With y pointing down, positive angles turn clockwise on
    // screen.
    const cv::Matx23d m(c, -s, centre.x - (c * ox - s * oy), s, c, centre.y - (s * ox + c * oy));
    cv::Mat scene = background.clone();
    // The transparent border leaves scene pixels outside the object untouched, which is why the
    // scene starts as a copy of the background.
    cv::warpAffine(object, scene, m, scene.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    return scene;
}

CTemplateProperty record(int deviation, int positive)
{
    CTemplateProperty pro;
    pro.type = temp_type_default;
    pro.cen_type = cen_shape;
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
    // The fractional centre tests sub-pixel accuracy; the angle and scale lie inside the ranges
    // record() sets.
    const cv::Point2d truth(161.3, 118.6);
    const double truth_deg = 23.0, truth_scale = 1.02;
    const cv::Mat scene = place(background, temp, truth, truth_deg, truth_scale);
    cv::Mat inverted_object;
    cv::bitwise_not(temp, inverted_object);
    // Only the object is inverted, so polarity is the one thing that differs from the first scene.
    const cv::Mat inverted = place(background, inverted_object, truth, truth_deg, truth_scale);

    // Through the public interface, as a host would call it.
    Q_OrvProcess process;
    cv::Mat t = temp.clone(), sc = scene.clone(), inv = inverted.clone(), bg = background.clone(), none;
    CTemplateProperty strict = record(40, 1), loose = record(40, 0);
    int passed = 0;
    std::vector<OrvMatch> first, again, other;
    const bool found = process.q_image_match(t, sc, strict, first);
    const auto near_truth = [&](const OrvMatch &m) {
        return std::hypot(m.centre.x - truth.x, m.centre.y - truth.y) <= 0.5;
    };
    if (found && near_truth(first[0]))
        ++passed;
    if (found && std::abs(first[0].angle - truth_deg) <= 0.5 && std::abs(first[0].scale - truth_scale) <= 0.01)
        ++passed;
    // Compares for exact equality: a repeated search must give identical numbers, not close ones.
    if (found && process.q_image_match(t, sc, strict, again) && again[0].centre == first[0].centre
        && again[0].angle == first[0].angle && again[0].scale == first[0].scale)
        ++passed;
    if (!process.q_image_match(t, inv, strict, other))
        ++passed;
    if (process.q_image_match(t, inv, loose, other) && other[0].inverted && near_truth(other[0]))
        ++passed;
    // Uses the loose record, so a false match of either polarity fails the check.
    if (!process.q_image_match(t, bg, loose, other))
        ++passed;
    // The status separates a refusal from a search that merely found nothing; && makes the search
    // run before its report is read.
    if (!process.q_image_match(t, none, loose, other) && process.q_last_report().status == OrvSearchStatus::refused)
        ++passed;
    return passed;
}

} // namespace orv
