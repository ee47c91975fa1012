/*
 * Turns a grey level image into one byte map per direction bin, holding how well each pixel's
 * gradient direction agrees with that bin. build_response_maps sizes and zeroes the buffer, then
 * fill_band works on bands of rows in parallel, first quantising directions and then writing the
 * similarities. direction_bin quantises model directions in the same steps, so a model point's bin
 * picks the map to read.
 */
#include "scan/response_maps.h"

#include "parallel.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace orv {

namespace {

// Similarity by circular bin distance (22.5 degrees per bin).
constexpr std::array<std::uint8_t, 2> kSimilarity{4, 2};

constexpr std::uint8_t kNone = 0x80; // far from every bin after wrapping

// Direction bins of the pixels in `rows`, then the similarity bytes of
// those rows in every map.
void fill_band(const cv::Mat &level, const cv::Rect &rows, float threshold, ResponseMaps &out)
{
    const int w = rows.width;
    const int bins = out.bins;
    // Sobel on a sub-matrix reads the real rows around it.
    cv::Mat gx, gy, angle;
    // The Sobel weights on either side add up to 4 and lie 2 pixels apart, so 1/8 gives grey
    // levels per pixel: a ramp of 10 per pixel yields 10.
    cv::Sobel(level(rows), gx, CV_32F, 1, 0, 3, 1.0 / 8.0, 0, cv::BORDER_REPLICATE);
    cv::Sobel(level(rows), gy, CV_32F, 0, 1, 3, 1.0 / 8.0, 0, cv::BORDER_REPLICATE);
    cv::phase(gx, gy, angle, true);

    const float per_degree = bins / (bins == kMaxBins ? 360.f : 180.f);
    cv::Mat bin_of(rows.size(), CV_8U, cv::Scalar(kNone));
    const float thr2 = threshold * threshold;
    for (int y = 0; y < rows.height; ++y) {
        const float *px = gx.ptr<float>(y);
        const float *py = gy.ptr<float>(y);
        const float *pa = angle.ptr<float>(y);
        std::uint8_t *pb = bin_of.ptr<std::uint8_t>(y);
        for (int x = 0; x < w; ++x) {
            // The test for 0 matters at threshold 0, where a flat pixel would otherwise pass and
            // take a meaningless direction.
            if (px[x] * px[x] + py[x] * py[x] < thr2 || (px[x] == 0 && py[x] == 0))
                continue;
            // Rounds to the nearest bin and wraps: 350 degrees is 15.56, then 16, then bin 0. With
            // 8 bins 200 degrees falls in bin 1, like 20.
            pb[x] = std::uint8_t(int(pa[x] * per_degree + 0.5f) % bins);
        }
    }

    const std::uint8_t mask = std::uint8_t(bins - 1);
    for (int m = 0; m < bins; ++m) {
        for (int y = 0; y < rows.height; ++y) {
            const std::uint8_t *o = bin_of.ptr<std::uint8_t>(y);
            std::uint8_t *dst = out.data.data() + size_t(m) * out.map_size
                                + size_t(rows.y + y + out.pad) * out.stride + size_t(out.pad);
            int x = 0;
#if CV_SIMD128
            // Circular distance d = (bin - m) mod bins: 4 at 0, 2 at +-1.
            const cv::v_uint8x16 vm = cv::v_setall_u8(std::uint8_t(m)), vmask = cv::v_setall_u8(mask);
            const cv::v_uint8x16 none = cv::v_setall_u8(kNone), zero = cv::v_setzero_u8();
            const cv::v_uint8x16 one = cv::v_setall_u8(1), last = cv::v_setall_u8(mask);
            const cv::v_uint8x16 four = cv::v_setall_u8(kSimilarity[0]), two = cv::v_setall_u8(kSimilarity[1]);
            for (; x + 16 <= w; x += 16) {
                const cv::v_uint8x16 b = cv::v_load(o + x);
                // The mask acts as a modulo because `bins` is a power of two. Bin 0 against m = 15
                // of 16 gives 241, and 241 & 15 = 1, a neighbour, so the response is 2.
                const cv::v_uint8x16 d = cv::v_sub_wrap(b, vm) & vmask;
                // kNone under the mask becomes 0 and would count as bin 0, so these pixels are
                // cleared at the end.
                const cv::v_uint8x16 valid = ~(b == none);
                const cv::v_uint8x16 r = ((d == zero) & four) | (((d == one) | (d == last)) & two);
                cv::v_store(dst + x, r & valid);
            }
#endif
            for (; x < w; ++x) {
                if (o[x] == kNone)
                    continue;
                int dist = std::abs(m - int(o[x]));
                dist = std::min(dist, bins - dist);
                dst[x] = dist < int(kSimilarity.size()) ? kSimilarity[size_t(dist)] : 0;
            }
        }
    }
}

} // namespace

int direction_bin(double angle, int bins)
{
    const long b = std::lround(angle * bins / (bins == kMaxBins ? 2 * CV_PI : CV_PI));
    // `%` keeps the sign of a negative value: -1 % 16 is -1, and adding 16 makes bin 15.
    return int(((b % bins) + bins) % bins);
}

void build_response_maps(const cv::Mat &level, float threshold, bool polarity, int pad, int extra,
                         ResponseMaps &out)
{
    const int w = level.cols;
    const int h = level.rows;
    const int bins = polarity ? kMaxBins : kMaxBins / 2;
    out.bins = bins;
    out.width = w;
    out.height = h;
    out.pad = pad;
    out.stride = w + 2 * pad + extra;
    out.map_size = size_t(h + 2 * pad) * size_t(out.stride);
    // The pad is never written and the scalar loop skips pixels without a direction, so both rely
    // on these zeros; points beyond the image thus add nothing to a score.
    out.data.assign(out.map_size * size_t(bins), 0);

    // Bands of rows are independent: each writes its own rows of every map.
    constexpr int kBand = 16;
    orv::parallel_for(cv::Range(0, (h + kBand - 1) / kBand), [&](const cv::Range &bands) {
        for (int band = bands.start; band < bands.end; ++band) {
            const cv::Rect rows(0, band * kBand, w, std::min(kBand, h - band * kBand));
            fill_band(level, rows, threshold, out);
        }
    });
}

} // namespace orv
