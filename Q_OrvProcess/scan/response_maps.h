#pragma once
// Coarse similarity maps of the top pyramid level: edge directions
// quantised into 16 bins over 360 degrees when polarity counts, or 8 bins
// over 180 degrees when it does not, then for each model bin the
// similarity (0..4) of each pixel's direction to it. Summing these bytes
// over a model's points gives the coarse score of every position at once.

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace orv {

constexpr int kMaxBins = 16;
constexpr int kMaxResponse = 4;

struct ResponseMaps
{
    int bins = 0;       // 16: signed directions; 8: orientations mod 180
    int width = 0;      // level size
    int height = 0;
    int pad = 0;        // zero border on every side
    int stride = 0;     // bytes per map row
    size_t map_size = 0;
    std::vector<std::uint8_t> data; // `bins` maps

    // Map of bin `b`, moved to the level's pixel (0, 0).
    const std::uint8_t *origin(int b) const
    {
        return data.data() + size_t(b) * map_size + size_t(pad) * stride + size_t(pad);
    }
};

// Bin of a direction given in radians, out of `bins` (16 or 8).
int direction_bin(double angle, int bins);

// Builds the maps of `level`; pixels weaker than `threshold` grey levels per
// pixel have no direction. `pad` must cover the farthest model point; the
// rows are `extra` bytes longer than needed so vector loads may overrun.
void build_response_maps(const cv::Mat &level, float threshold, bool polarity, int pad, int extra,
                         ResponseMaps &out);

} // namespace orv
