#pragma once
// Which of the instances found are reported, and in which order: of two
// that overlap only the stronger one; best first, except that instances
// whose scores differ by no more than noise keep their place on the
// picture, so that identical marks do not swap from frame to frame.

#include "shape_matcher.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <vector>

namespace orv {

// Two instances whose centres lie closer than this share of the template's
// smaller side, at the stronger one's scale, are one.
constexpr double kOverlapShare = 0.5;

// Scores this close are equal: the spread of one instance's score over
// frames of a still scene.
constexpr double kEqualScore = 0.005;

// How far below `best` a score is still its equal: kEqualScore, and never
// more than `best` lost (1 - best). A score is a mean of agreements, which
// the noise lowers by more than it moves it; near 1 what lies below is
// another pattern (a look-alike beside an exact copy), and the score
// decides.
inline double equal_below(double best)
{
    return std::clamp(1.0 - best, 0.0, kEqualScore);
}

// `found` with each one dropped that overlaps a stronger one kept before
// it, at most `max_count`, in this order: by falling score, and within a
// run of scores no more than equal_below(the run's first) below it, top to
// bottom, then left to right. Centres less than half the template's height
// (at scale 1) apart in y count as one row. Exact ties of all keys keep
// their order in `found`.
std::vector<MatchResult> distinct_instances(std::vector<MatchResult> found, cv::Size templ, size_t max_count);

} // namespace orv
