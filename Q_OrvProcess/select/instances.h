#pragma once
// Which of the instances found are reported: best first, and of two that
// overlap only the stronger one.

#include "shape_matcher.h"

#include <opencv2/core.hpp>

#include <vector>

namespace orv {

// Two instances whose centres lie closer than this share of the template's
// smaller side, at the stronger one's scale, are one.
constexpr double kOverlapShare = 0.5;

// `found` sorted by falling score (ties keep their order), each dropped
// that overlaps one kept before it, at most `max_count`.
std::vector<MatchResult> distinct_instances(std::vector<MatchResult> found, cv::Size templ, size_t max_count);

} // namespace orv
