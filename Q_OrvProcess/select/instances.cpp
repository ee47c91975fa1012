#include "select/instances.h"

#include <algorithm>

namespace orv {

std::vector<MatchResult> distinct_instances(std::vector<MatchResult> found, cv::Size templ, size_t max_count)
{
    std::stable_sort(found.begin(), found.end(),
                     [](const MatchResult &a, const MatchResult &b) { return a.score > b.score; });
    const double side = std::min(templ.width, templ.height) * kOverlapShare;
    std::vector<MatchResult> out;
    for (const MatchResult &m : found) {
        if (out.size() >= max_count)
            break;
        const bool overlaps = std::any_of(out.begin(), out.end(), [&](const MatchResult &o) {
            const double reach = side * o.scale;
            const cv::Point2d d = m.centre - o.centre;
            return d.dot(d) < reach * reach;
        });
        if (!overlaps)
            out.push_back(m);
    }
    return out;
}

} // namespace orv
