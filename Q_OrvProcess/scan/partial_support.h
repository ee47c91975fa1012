#pragma once
// A second ranking of the coarse candidates for parts partly hidden. The
// coarse score sums the responses of every model point, so a part with a
// band of it covered scores what its visible points bring plus what the
// clutter over the band brings, and sinks among the clutter's own peaks.
// Here each point adds its response less a neighbouring bin's (an exact
// direction adds, a loose one nothing, none takes away), and a pose keeps
// the best sum over the model cut by a straight line at any of eight
// bearings, at least half its points kept: a part whose visible side
// matches closely ranks above clutter that matches loosely all over.

#include "model/shape_model.h"
#include "pose.h"
#include "scan/coarse_search.h"
#include "scan/response_maps.h"

#include <vector>

namespace orv {

// The support (0..1: the best cut's sum over twice the point count) of the
// model at `pose_index` of `grid` (angle fastest) centred at level pixel
// (x, y). The maps' pad must cover the model at the grid's largest scale.
float partial_support(const ResponseMaps &maps, const LevelModel &model, const PoseGrid &grid, int pose_index, int x,
                      int y);

// The `count` candidates of `pool` (coarse candidates on the grid, as
// coarse_search gives them) with the strongest partial support at their
// own pose, strongest first, ties in the pool's order; each keeps its
// coarse score.
std::vector<Candidate> partially_supported(const ResponseMaps &maps, const LevelModel &model, const PoseGrid &grid,
                                           const std::vector<Candidate> &pool, size_t count);

} // namespace orv
