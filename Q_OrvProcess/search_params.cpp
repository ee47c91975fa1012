/*
 * Checks a template record and converts its integer fields into search parameters. Every check
 * comes before the first conversion, and the result is built in a local.
 */
#include "search_params.h"

#include <cmath>
#include <cstdint>

namespace orv {

bool search_params_from_record(const CTemplateProperty &pro, SearchParams &out)
{
    // 64-bit arithmetic: the record's fields may hold any 32-bit value.
    const std::int64_t deg_lo = std::int64_t(pro.degree_start) - 100;
    // Angles are stored with 100 added, so 60 to 140 means -40 to 40 degrees.
    const std::int64_t deg_hi = std::int64_t(pro.degree_end) - 100;
    if (deg_lo > deg_hi)
        return false;
    if (pro.scale_start <= 0 || pro.scale_start > pro.scale_end)
        return false;
    if (pro.grad_th < 0 || pro.length < 0 || pro.length > 100)
        return false;
    if (pro.positive != 0 && pro.positive != 1)
        return false;
    if (pro.cen_type < cen_shape || pro.cen_type > cen_intersection)
        return false;

    SearchParams p;
    if (deg_hi - deg_lo >= 360) {
        p.full_circle = true;
        p.angle_min = -CV_PI;
        p.angle_max = CV_PI;
    } else {
        p.angle_min = double(deg_lo) * CV_PI / 180.0;
        p.angle_max = double(deg_hi) * CV_PI / 180.0;
    }
    p.scale_min = pro.scale_start / 100.0;
    p.scale_max = pro.scale_end / 100.0;
    p.grad_threshold = pro.grad_th;
    p.polarity = pro.positive == 1;
    // A length of 0 asks for the default; otherwise it is a percentage, so 75 becomes 0.75.
    p.min_score = pro.length == 0 ? kDefaultMinScore : pro.length / 100.0;
    p.cen_type = pro.cen_type;
    // Assigned last, so a refused record leaves the caller's values untouched.
    out = p;
    return true;
}

} // namespace orv
