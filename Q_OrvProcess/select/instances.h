#pragma once
// Which of the instances found are reported, and in which order: of two
// that overlap only the stronger one; best first, except that instances
// whose scores differ by no more than noise keep their place on the
// picture, so that identical marks do not swap from frame to frame.

#include "shape_matcher.h"

#include <opencv2/core.hpp>

#include <vector>

namespace orv {

// Two instances whose centres lie closer than this share of the template's
// smaller side, at the stronger one's scale, are one.
constexpr double kOverlapShare = 0.5;

// Scores this close are equal: the spread of one instance's score over
// frames of a still scene.
constexpr double kEqualScore = 0.005;

// `found` with each one dropped that overlaps a stronger one kept before
// it, at most `max_count`, in this order: by falling score, and within a
// run of scores no more than kEqualScore below the run's first, top to
// bottom, then left to right. Centres less than half the template's height
// (at scale 1) apart in y count as one row. Exact ties of all keys keep
// their order in `found`.
std::vector<MatchResult> distinct_instances(std::vector<MatchResult> found, cv::Size templ, size_t max_count);

} // namespace orv
