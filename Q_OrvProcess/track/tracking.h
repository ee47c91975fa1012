#pragma once
// Follows candidates down the pyramid: at each finer level a small window
// of positions and the neighbouring angles and scales, scored exactly.

#include "model/shape_model.h"
#include "pose.h"
#include "pyramid/image_pyramid.h"

#include <cstdint>
#include <vector>

namespace orv {

struct TrackLimits
{
    double angle_min, angle_max; // clamp unless the range is a full turn
    bool full_circle;
    double scale_min, scale_max;
    bool polarity;
};

// Moves each candidate from level l + 1 (or from level l itself when
// `same_level`) to level l: positions within `window` pixels of the mapped
// centre, angles and scales one step either side, the neighbourhood moved
// on while its best lies on its border. Candidates scoring below `floor`
// are dropped; the rest come back strongest first, duplicates of a
// stronger one removed, at most `max_count`. Candidates from index
// `narrow_from` on start from a window of one pixel, a third of the work.
std::vector<Candidate> track_level(UnitGradient &gradient, const LevelModel &model, std::vector<Candidate> cands,
                                   bool same_level, int window, double angle_step, double scale_step,
                                   const TrackLimits &limits, float floor, size_t max_count,
                                   size_t narrow_from = SIZE_MAX);

} // namespace orv
