#pragma once
// The core search: a template's edges looked for in an image over a range
// of rotations and scales, with the whole pose of every instance found.
// It depends on OpenCV only; Q_OrvProcess turns the panel's record into
// SearchParams and checks every input before calling it.
//
// Preconditions of search() and prepare(): `temp` and `img` are 2-D
// CV_8UC1, `temp` at least 3 x 3 and no larger than `img`, and `params` as
// search_params.h states. A view into a larger matrix is searched as the
// picture it shows. OpenCV may throw (cv::Exception, std::bad_alloc); the
// caller catches.

#include "search_params.h"

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

namespace orv {

struct MatchResult
{
    cv::Point2d centre;    // template centre ((w - 1) / 2, (h - 1) / 2) under the pose, image pixels
    cv::Point2d centroid;  // the template's grey-level centroid under the pose
    double angle = 0;      // degrees in (-180, 180]; positive turns x towards y (clockwise on screen)
    double scale = 1;      // factor
    double score = 0;      // 0..1
    bool inverted = false; // found with inverted contrast (only when polarity is false)
    double coverage = 0;   // match_quality.h
    double fit_error = 0;
    double clutter = 0;
};

// too_wide: the top-level scans would exceed kMaxScanWork; nothing was
// scanned.
enum class SearchOutcome { found, below_min_score, too_large, too_few_edges, too_wide };

// Most poses times top-level pixels the coarse scans of one search may
// cover together: ten times what a full turn over scales 25..1000 % of a
// 64 x 40 template in a 1292 x 964 image takes, a few seconds on one core
// at most. The scans' memory grows with the poses and stays in the tens of
// megabytes below it. What goes beyond is a template very long for its
// width, whose fine angle steps multiply the poses.
constexpr double kMaxScanWork = 2e9;

struct SearchResult
{
    SearchOutcome outcome = SearchOutcome::too_few_edges;
    // The best final score of the candidates refined at level 0 (0..1);
    // for one turned down for too few closely aligned points, that share
    // if lower; 0 when none got that far.
    double best_score = 0;
    // Poses times top-level pixels of the coarse scans (0 when no model).
    double scan_work = 0;
    // Found instances, best first, no two overlapping (select/instances.h).
    // Empty unless `outcome` is found.
    std::vector<MatchResult> matches;
    // The time limit ran out before every pose was scanned; `matches` are
    // the best of the candidates found until then, refined.
    bool timed_out = false;
};

class ShapeMatcher
{
public:
    ShapeMatcher();
    ~ShapeMatcher();
    ShapeMatcher(const ShapeMatcher &) = delete;
    ShapeMatcher &operator=(const ShapeMatcher &) = delete;

    // Up to params.max_count instances scoring at least params.min_score,
    // with at least that share of their points closely aligned
    // (kCloseAgreement, fit/refinement.h). With a region, only the region and
    // the margin an instance whose point lies in it needs are read (a
    // window on the grid of the deepest pyramid level, so its levels are
    // the whole image's but at their edges); coordinates stay the image's. A
    // region's scan keeps coarse candidates in proportion to its share of
    // the image: as likely as the whole image's search to keep an instance
    // that lies in it, not certain to find every one that search finds.
    SearchResult search(const cv::Mat &temp, const cv::Mat &img, const SearchParams &params);

    // The best instance only: true and `best` written when one is found.
    bool find(const cv::Mat &temp, const cv::Mat &img, const SearchParams &params, MatchResult &best);

    // Builds (or finds in the cache) the models search() would use in an
    // image of size `image`, one per depth the scale range is scanned at;
    // false when the template has too few edges. `bytes`, when given,
    // receives their size in memory together.
    bool prepare(const cv::Mat &temp, const SearchParams &params, cv::Size image, size_t *bytes = nullptr);

    // The part of an image of size `image` that search() reads for
    // params.region (the whole image without one).
    static cv::Rect search_window(cv::Size temp, cv::Size image, const SearchParams &params);

    // Models built so far (a cached template is built once).
    size_t model_builds() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace orv
