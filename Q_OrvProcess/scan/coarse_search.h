#pragma once
// Exhaustive scan of the top pyramid level: every position, every angle and
// scale of the grid, scored by summing response bytes; the best few local
// maxima become the candidates that tracking follows down.

#include "model/shape_model.h"
#include "pose.h"
#include "scan/response_maps.h"

#include <vector>

namespace orv {

struct PoseGrid
{
    std::vector<double> angles; // radians
    std::vector<double> scales;
};

// Evenly spaced values covering [lo, hi] no further apart than `step`; with
// `periodic` the range is a full turn and its end is not repeated.
std::vector<double> angle_grid(double lo, double hi, double step, bool periodic);
// Geometric grid over [lo, hi] with a relative spacing of at most `step`.
std::vector<double> scale_grid(double lo, double hi, double step);

// Candidates whose coarse score (0..1) reaches `min_score`, strongest
// first, at least `spacing` pixels apart, at most `max_count`; then a few
// more near the border, whose score there counts only the points the
// picture shows (kMinVisible). The maps' pad must exceed the model's radius
// at the largest scale.
std::vector<Candidate> coarse_search(const ResponseMaps &maps, const LevelModel &model, const PoseGrid &grid,
                                     float min_score, int spacing, size_t max_count);

} // namespace orv
