#include "api/search_request.h"

#include <algorithm>
#include <cstdint>

namespace orv {

namespace {

bool usable(const cv::Mat &m)
{
    return !m.empty() && m.dims == 2 && m.type() == CV_8UC1;
}

} // namespace

OrvSearchStatus make_request(const cv::Mat &temp, const cv::Mat &img, const CTemplateProperty &pro, int instances,
                             SearchRequest &out)
{
    if (!usable(temp) || !usable(img) || temp.cols < 3 || temp.rows < 3)
        return OrvSearchStatus::refused;
    // 64-bit arithmetic: the record's fields may hold any 32-bit value.
    const std::int64_t deg_lo = std::int64_t(pro.degree_start) - 100;
    const std::int64_t deg_hi = std::int64_t(pro.degree_end) - 100;
    if (deg_lo > deg_hi || pro.scale_start <= 0 || pro.scale_start > pro.scale_end || pro.grad_th < 0
        || pro.length < 0 || pro.length > 100 || (pro.positive != 0 && pro.positive != 1)
        || pro.cen_type < cen_shape || pro.cen_type > cen_intersection)
        return OrvSearchStatus::refused;
    if (temp.cols > img.cols || temp.rows > img.rows)
        return OrvSearchStatus::template_too_large;

    SearchParams p;
    // A span of a whole turn or more is the whole turn; clamp it so that
    // huge spans stay finite in double.
    const std::int64_t span = std::min<std::int64_t>(deg_hi - deg_lo, 360);
    p.angle_min = double(deg_lo);
    p.angle_max = double(deg_lo + span);
    p.scale_min = pro.scale_start / 100.0;
    p.scale_max = pro.scale_end / 100.0;
    out.asked_scale_min = p.scale_min;
    const double least = kMinInstanceSide / std::min(temp.cols, temp.rows);
    if (p.scale_max < least)
        return OrvSearchStatus::refused;
    p.scale_min = std::max(p.scale_min, least);
    p.grad_threshold = pro.grad_th;
    p.polarity = pro.positive == 1;
    p.min_score = pro.length == 0 ? kDefaultMinScore : pro.length / 100.0;
    p.max_count = std::clamp(instances, 1, kMaxInstances);
    out.params = p;
    out.centroid = pro.cen_type == cen_quality;
    return OrvSearchStatus::found;
}

} // namespace orv
