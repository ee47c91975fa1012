#include "select/instances.h"

#include <algorithm>

namespace orv {

namespace {

bool overlaps_any(const MatchResult &m, const std::vector<MatchResult> &kept, double side)
{
    return std::any_of(kept.begin(), kept.end(), [&](const MatchResult &o) {
        const double reach = side * o.scale;
        const cv::Point2d d = m.centre - o.centre;
        return d.dot(d) < reach * reach;
    });
}

// Sorts [first, last) by `key` and then by `then` each run of elements
// whose key is `in_run(first's key, its key)`. Runs are cut from the first
// element on, so the comparison stays a strict order however close the
// values chain.
template <typename It, typename Key, typename InRun, typename Then>
void sort_in_runs(It first, It last, Key key, InRun in_run, Then then)
{
    std::stable_sort(first, last, [&](const MatchResult &a, const MatchResult &b) { return key(a) < key(b); });
    while (first != last) {
        const double start = key(*first);
        It end = std::find_if(first, last, [&](const MatchResult &m) { return !in_run(start, key(m)); });
        then(first, end);
        first = end;
    }
}

// Top to bottom, then left to right.
void reading_order(std::vector<MatchResult>::iterator first, std::vector<MatchResult>::iterator last,
                   double row_height)
{
    sort_in_runs(first, last, [](const MatchResult &m) { return m.centre.y; },
                 [row_height](double top, double y) { return y - top < row_height; },
                 [](auto a, auto b) {
                     std::stable_sort(a, b, [](const MatchResult &l, const MatchResult &r) {
                         return l.centre.x < r.centre.x;
                     });
                 });
}

} // namespace

std::vector<MatchResult> distinct_instances(std::vector<MatchResult> found, cv::Size templ, size_t max_count)
{
    if (max_count == 0)
        return {};
    std::stable_sort(found.begin(), found.end(),
                     [](const MatchResult &a, const MatchResult &b) { return a.score > b.score; });
    const double side = std::min(templ.width, templ.height) * kOverlapShare;
    std::vector<MatchResult> kept;
    for (const MatchResult &m : found) {
        // Past the last place, only an equal of the last one kept can
        // still move up into the answer.
        if (kept.size() >= max_count && m.score < kept[max_count - 1].score - kEqualScore)
            break;
        if (!overlaps_any(m, kept, side))
            kept.push_back(m);
    }
    const double row_height = templ.height * 0.5;
    sort_in_runs(kept.begin(), kept.end(), [](const MatchResult &m) { return -m.score; },
                 [](double first, double key) { return key - first <= equal_below(-first); },
                 [&](auto a, auto b) { reading_order(a, b, row_height); });
    if (kept.size() > max_count)
        kept.resize(max_count);
    return kept;
}

} // namespace orv
