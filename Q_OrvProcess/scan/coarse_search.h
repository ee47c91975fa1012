#pragma once
// Exhaustive scan of the top pyramid level: every position, every angle and
// scale of the grid, scored by summing response bytes; the best few local
// maxima become the candidates that tracking follows down.

#include "deadline.h"
#include "model/shape_model.h"
#include "pose.h"
#include "scan/response_maps.h"

#include <cstdint>
#include <vector>

namespace orv {

struct PoseGrid
{
    std::vector<double> angles; // radians
    std::vector<double> scales;
};

// The grid step (radians, or relative scale) at which a model point
// `radius` pixels from the centre moves about one pixel.
double step_for_radius(double radius);
// Evenly spaced values covering [lo, hi] no further apart than `step`; with
// `periodic` the range is a full turn and its end is not repeated.
std::vector<double> angle_grid(double lo, double hi, double step, bool periodic);
// Geometric grid over [lo, hi] with a relative spacing of at most `step`.
std::vector<double> scale_grid(double lo, double hi, double step);

// Each model point's byte offset, from a position's own byte in the maps,
// at `angle` and `scale`: where the coarse scan reads its response.
void point_offsets(const ResponseMaps &maps, const LevelModel &model, double angle, double scale,
                   std::int64_t *offsets);

// Candidates whose coarse score (0..1) reaches `min_score`, strongest
// first, at least `spacing` pixels apart, at most `max_count`; then a few
// more near the border, whose score there counts only the points the
// picture shows (kMinVisible). The maps' pad must exceed the model's radius
// at the largest scale. Once `deadline` (when given) has passed, the rows
// not yet scanned are left out: the candidates come from the rows scanned
// before. Only the positions in `positions` (the level's pixels; empty:
// all) are scanned, rounded out to whole steps of the row kernel. `rest`,
// when given, receives the candidates a larger `max_count` would have
// kept next, at most `rest_count`, none within `spacing` of another.
std::vector<Candidate> coarse_search(const ResponseMaps &maps, const LevelModel &model, const PoseGrid &grid,
                                     float min_score, int spacing, size_t max_count,
                                     const Deadline *deadline = nullptr, cv::Rect positions = cv::Rect(),
                                     std::vector<Candidate> *rest = nullptr, size_t rest_count = 0);

} // namespace orv
