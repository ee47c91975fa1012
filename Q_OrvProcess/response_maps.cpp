/*
 * Turns an image level into one byte map per direction bin, where a pixel scores by how close its
 * gradient direction is to that bin. Directions are quantised once into bin_of, then each map
 * translates them through its own small table. direction_bin() puts a single angle in radians on
 * the same bin layout.
 */
#include "response_maps.h"

#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>

namespace orv {

namespace {

// Similarity by circular bin distance (22.5 degrees per bin).
constexpr std::array<std::uint8_t, 3> kSimilarity{4, 2, 0};

} // namespace

int direction_bin(double angle, int bins)
{
    const long b = std::lround(angle * bins / (bins == kMaxBins ? 2 * CV_PI : CV_PI));
    // The second modulo brings negatives into range: with 8 bins, -1 becomes 7 and 8 becomes 0.
    return int(((b % bins) + bins) % bins);
}

void build_response_maps(const cv::Mat &level, float threshold, bool polarity, int pad, int extra,
                         ResponseMaps &out)
{
    const int w = level.cols;
    const int h = level.rows;
    cv::Mat gx, gy, angle;
    cv::Sobel(level, gx, CV_32F, 1, 0, 3, 1.0 / 8.0, 0, cv::BORDER_REPLICATE);
    cv::Sobel(level, gy, CV_32F, 0, 1, 3, 1.0 / 8.0, 0, cv::BORDER_REPLICATE);
    cv::phase(gx, gy, angle, true);

    const int bins = polarity ? kMaxBins : kMaxBins / 2;
    const float per_degree = bins / (polarity ? 360.f : 180.f);
    cv::Mat bin_of(h, w, CV_8S, cv::Scalar(-1));
    const float thr2 = threshold * threshold;
    for (int y = 0; y < h; ++y) {
        const float *px = gx.ptr<float>(y);
        const float *py = gy.ptr<float>(y);
        const float *pa = angle.ptr<float>(y);
        std::int8_t *pb = bin_of.ptr<std::int8_t>(y);
        for (int x = 0; x < w; ++x) {
            // The zero test matters at threshold 0, where a flat pixel would otherwise get a
            // direction.
            if (px[x] * px[x] + py[x] * py[x] < thr2 || (px[x] == 0 && py[x] == 0))
                continue;
            // Without polarity the modulo joins opposite directions: with 8 bins, 10 and 190
            // degrees both give bin 0.
            pb[x] = std::int8_t(int(pa[x] * per_degree + 0.5f) % bins);
        }
    }

    out.bins = bins;
    out.width = w;
    out.height = h;
    out.pad = pad;
    out.stride = w + 2 * pad + extra;
    out.map_size = size_t(h + 2 * pad) * size_t(out.stride);
    // Padding stays 0, so points falling there add nothing.
    out.data.assign(out.map_size * size_t(bins), 0);
    for (int m = 0; m < bins; ++m) {
        std::uint8_t lut[kMaxBins];
        for (int b = 0; b < bins; ++b) {
            int dist = std::abs(m - b);
            // Distance goes the short way round: bins 0 and 15 of 16 are 1 apart.
            dist = std::min(dist, bins - dist);
            lut[b] = dist < int(kSimilarity.size()) ? kSimilarity[size_t(dist)] : 0;
        }
        for (int y = 0; y < h; ++y) {
            const std::int8_t *o = bin_of.ptr<std::int8_t>(y);
            std::uint8_t *dst = out.data.data() + size_t(m) * out.map_size + size_t(y + pad) * out.stride + size_t(pad);
            for (int x = 0; x < w; ++x)
                dst[x] = o[x] < 0 ? 0 : lut[o[x]];
        }
    }
}

} // namespace orv
