/*
 * Turns two images, a record of whole-number settings and the caller's options into one set of
 * search parameters, or into a status with a reason. The checks run in a fixed order: images,
 * record, template against picture size, smallest searchable scale, then options; the first
 * failure ends the call. Parameters gather in a local that reaches the request at the very end, so
 * a refused call leaves the request's old params in place.
 */
#include "api/search_request.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orv {

namespace {

bool usable(const cv::Mat &m)
{
    // The type test fixes depth and channel count together. The dims test matters because OpenCV
    // sets rows and cols to -1 for more than two dimensions, and later checks read them as the
    // size.
    return !m.empty() && m.dims == 2 && m.type() == CV_8UC1;
}

// The options' part of the request; false with `why` when refused.
bool take_options(const cv::Mat &temp, const cv::Mat &img, const OrvSearchOptions &options, SearchParams &p,
                  std::string &why)
{
    if (!options.region.empty()) {
        // Clips to the picture instead of refusing a partial overlap: x -10 with width 50 becomes
        // 0 with width 40. An empty result means no overlap.
        const cv::Rect inside = options.region & cv::Rect(0, 0, img.cols, img.rows);
        if (inside.empty()) {
            why = "search region " + std::to_string(options.region.x) + "," + std::to_string(options.region.y) + " "
                  + std::to_string(options.region.width) + " x " + std::to_string(options.region.height)
                  + " lies outside the image";
            return false;
        }
        p.region = inside;
    }
    if (!options.mask.empty()) {
        if (options.mask.dims != 2 || options.mask.type() != CV_8UC1) {
            why = "mask is not 8-bit with one channel";
            return false;
        }
        if (options.mask.size() != temp.size()) {
            why = "mask " + std::to_string(options.mask.cols) + " x " + std::to_string(options.mask.rows)
                  + " differs from the template's " + std::to_string(temp.cols) + " x " + std::to_string(temp.rows);
            return false;
        }
        // A mask that ignores nothing is no mask: the model stays the same.
        if (cv::countNonZero(options.mask) < int(options.mask.total()))
            p.mask = options.mask.isContinuous() ? options.mask : options.mask.clone();
    }
    // Written as a negation so that NaN, which fails every comparison, is refused too. 0 passes.
    if (!(options.time_limit_ms >= 0) || !std::isfinite(options.time_limit_ms)) {
        why = "time limit is negative, infinite or not a number";
        return false;
    }
    p.time_limit_ms = options.time_limit_ms;
    return true;
}

std::string pixels(const cv::Mat &m)
{
    return std::to_string(m.cols) + " x " + std::to_string(m.rows) + " pixels";
}

// Why the record cannot be searched with, or an empty text.
std::string record_refusal(const CTemplateProperty &pro)
{
    if (std::int64_t(pro.degree_start) > std::int64_t(pro.degree_end))
        return "angle range: degree_start above degree_end";
    // With the start above 0 and not above the end, both ends are positive. Equal ends pass, as a
    // single scale.
    if (pro.scale_start <= 0 || pro.scale_start > pro.scale_end)
        return "scale range: scale_start not above 0 or above scale_end";
    if (pro.grad_th < 0)
        return "edge threshold grad_th below 0";
    if (pro.length < 0 || pro.length > 100)
        return "minimum score length outside 0..100";
    if (pro.positive != 0 && pro.positive != 1)
        return "polarity positive neither 0 nor 1";
    // Relies on the enumerators lying between cen_shape and cen_intersection; a mode added outside
    // that span would be refused.
    if (pro.cen_type < cen_shape || pro.cen_type > cen_intersection)
        return "positioning mode cen_type out of range";
    return std::string();
}

} // namespace

OrvSearchStatus make_request(const cv::Mat &temp, const cv::Mat &img, const CTemplateProperty &pro, int instances,
                             const OrvSearchOptions &options, SearchRequest &out)
{
    // Cleared first because the request may be reused, and template_too_large returns without
    // writing a reason.
    out.refusal.clear();
    if (!usable(temp) || temp.cols < 3 || temp.rows < 3) {
        out.refusal = "template: " + (usable(temp) ? pixels(temp) + ", under 3 x 3" : std::string("empty or not 8-bit grey"));
        return OrvSearchStatus::refused;
    }
    if (!usable(img)) {
        out.refusal = "picture: empty or not 8-bit grey";
        return OrvSearchStatus::refused;
    }
    out.refusal = record_refusal(pro);
    if (!out.refusal.empty())
        return OrvSearchStatus::refused;
    // 64-bit arithmetic: the record's fields may hold any 32-bit value.
    const std::int64_t deg_lo = std::int64_t(pro.degree_start) - 100;
    // Both ends are stored with 100 added: 60..140 asks for -40..40 degrees.
    const std::int64_t deg_hi = std::int64_t(pro.degree_end) - 100;
    if (temp.cols > img.cols || temp.rows > img.rows)
        return OrvSearchStatus::template_too_large;

    SearchParams p;
    // A span of a whole turn or more is the whole turn; clamp it so that
    // huge spans stay finite in double.
    const std::int64_t span = std::min<std::int64_t>(deg_hi - deg_lo, 360);
    // The clamp moves the end only: a record of 0..1000 becomes -100..260 degrees.
    p.angle_min = double(deg_lo);
    p.angle_max = double(deg_lo + span);
    p.scale_min = pro.scale_start / 100.0;
    p.scale_max = pro.scale_end / 100.0;
    out.asked_scale_min = p.scale_min;
    // The scale at which the template's shorter side just reaches the minimum; for 64 x 48 that is
    // the minimum divided by 48.
    const double least = kMinInstanceSide / std::min(temp.cols, temp.rows);
    if (p.scale_max < least) {
        // The needed percentage is rounded up, since rounding down could name a scale that is
        // still too small.
        out.refusal = "template " + pixels(temp) + ": instances of at least " + std::to_string(int(kMinInstanceSide))
                      + " pixels a side need a scale up to " + std::to_string(int(std::ceil(least * 100)))
                      + " %, the range ends at " + std::to_string(pro.scale_end) + " %";
        return OrvSearchStatus::refused;
    }
    // Cannot pass scale_max, which was just checked against the same bound.
    p.scale_min = std::max(p.scale_min, least);
    p.grad_threshold = pro.grad_th;
    p.polarity = pro.positive == 1;
    // A percentage, so 70 becomes 0.7; 0 selects the default, not a threshold of nothing.
    p.min_score = pro.length == 0 ? kDefaultMinScore : pro.length / 100.0;
    p.max_count = std::clamp(instances, 1, kMaxInstances);
    out.mode = pro.cen_type;
    p.centroid_point = pro.cen_type == cen_quality;
    if (!take_options(temp, img, options, p, out.refusal))
        return OrvSearchStatus::refused;
    out.params = p;
    return OrvSearchStatus::found;
}

} // namespace orv
