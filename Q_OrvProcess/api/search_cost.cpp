#include "api/search_cost.h"

#include "model/shape_model.h"
#include "pyramid/pyramid_levels.h"
#include "scan/between_level.h"
#include "scan/coarse_rows.h"
#include "scan/coarse_search.h"
#include "scan/response_maps.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace orv {

namespace {

// Bytes per template pixel while its model is built: the gradient field,
// its temporaries and magnitudes, and the edge list with its sort.
constexpr double kBuildBytes = 32;
// Bytes per template pixel a model keeps, with the cache's copy.
constexpr double kKeptBytes = 2;
// Bytes per pixel of the box fitted around an instance: its gradient, a
// smoothed copy and their temporaries.
constexpr double kFitBytes = 16;
// The fitted box around an instance, per pixel of the instance: the
// square around its rotated corners, with a margin.
constexpr double kFitBox = 2.42;
// Bytes per picture pixel of each pyramid level: the level itself, and
// the unit gradient field that tracking allocates on it.
constexpr double kLevelBytes = 1 + 8;

// Work, in nanoseconds on one core: per pose and pixel of the coarse scan
// (vector sums of bytes), per template pixel to build a model, per picture
// pixel of each level (pyramid, response maps), and per pixel of the box
// for one fit.
constexpr double kScanWork = 0.15;
constexpr double kBuildWork = 100;
constexpr double kLevelWork = 1;
constexpr double kFitWork = 20;
// Candidates refined at level 0 at most, for one instance asked
// (shape_matcher.cpp).
constexpr double kRefined = 4;

double level_pixels(cv::Size image, int level)
{
    return double(image.width >> level) * double(image.height >> level);
}

} // namespace

SearchCost search_cost(cv::Size temp, cv::Size image, const SearchParams &p)
{
    SearchCost cost;
    const double fit = std::min(double(image.width) / temp.width, double(image.height) / temp.height);
    const double scale_max = std::min(p.scale_max, fit);
    if (scale_max < p.scale_min)
        return cost;
    const double side = std::min(temp.width, temp.height);
    const double template_pixels = double(temp.area());
    const bool full_circle = p.angle_max - p.angle_min >= 360;
    const double angle_min = full_circle ? -CV_PI : p.angle_min * CV_PI / 180;
    const double angle_max = full_circle ? CV_PI : p.angle_max * CV_PI / 180;
    // No edge lies further from the centre than the corners.
    const double radius = 0.5 * std::hypot(temp.width, temp.height);
    const int own = own_depth(temp);

    double scan_bytes = 0;
    int deepest = 0;
    std::set<int> builds; // the depths built from the template's pixels
    for (const ScalePiece &piece : scale_pieces(side, p.scale_min, scale_max, double(image.area()))) {
        const int levels = piece.model_levels();
        deepest = std::max(deepest, levels);
        builds.insert(std::min(levels, own));
        const cv::Size level(image.width >> piece.top, image.height >> piece.top);
        const cv::Size scanned = piece.between() ? between_size(level, piece.ratio) : level;
        const double scan_radius = radius / double(1 << piece.top) / piece.ratio * piece.hi;
        const double step = step_for_radius(scan_radius);
        const double poses = double(angle_grid(angle_min, angle_max, step, full_circle).size())
                             * double(scale_grid(piece.lo, piece.hi, step).size());
        cost.work += kScanWork * poses * double(scanned.area());
        const double pad = std::ceil(scan_radius) + 2;
        const double maps = (p.polarity ? kMaxBins : kMaxBins / 2) * (scanned.width + 2 * pad + kScanChunk)
                            * (scanned.height + 2 * pad);
        const double best = 5.0 * (scanned.width + kScanChunk) * scanned.height;
        const double offsets = poses * double(kTopPoints) * 8;
        scan_bytes = std::max(scan_bytes, maps + best + offsets);
    }

    double levels_pixels = 0;
    for (int l = 0; l <= deepest; ++l)
        levels_pixels += level_pixels(image, l);
    const double fit_pixels = kFitBox * template_pixels * scale_max * scale_max;
    const double kept = kKeptBytes * template_pixels * double(builds.size());
    cost.bytes = kept + kLevelBytes * levels_pixels
                 + std::max({kBuildBytes * template_pixels, scan_bytes, kFitBytes * fit_pixels});
    cost.work += kBuildWork * template_pixels * double(builds.size()) + kLevelWork * levels_pixels
                 + kFitWork * kRefined * std::max(1, p.max_count) * fit_pixels;
    return cost;
}

} // namespace orv
