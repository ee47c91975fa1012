/*
 * Halves an image repeatedly into a pyramid, and turns a level into unit gradient vectors on
 * demand. reset() binds a level and marks every tile missing; ensure() collects the missing tiles
 * under an area, has compute_tile() fill them in parallel and then marks them done. So reset()
 * comes first, and the field may be read only where ensure() has since covered it.
 */
#include "pyramid/image_pyramid.h"

#include "parallel.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orv {

void build_pyramid(const cv::Mat &img, int top, std::vector<cv::Mat> &levels)
{
    levels.resize(size_t(top) + 1);
    // Level 0 shares the caller's pixels instead of copying them, so they must stay unchanged
    // while the pyramid is in use.
    levels[0] = img;
    for (int l = 1; l <= top; ++l)
        cv::pyrDown(levels[size_t(l) - 1], levels[size_t(l)]);
}

void UnitGradient::reset(const cv::Mat &level, float threshold)
{
    m_level = level;
    m_threshold = threshold;
    if (m_field.size() != level.size())
        m_field.create(level.size(), CV_32FC2);
    // Rounded up so a partial tile counts: 70 columns give (70 + 31) / 32 = 3 tiles, the last 6
    // pixels wide.
    m_tiles_x = (level.cols + kTile - 1) / kTile;
    m_tiles_y = (level.rows + kTile - 1) / kTile;
    // A kept buffer still holds the previous level's vectors; these zeroed flags are what marks
    // them stale.
    m_done.assign(size_t(m_tiles_x) * size_t(m_tiles_y), 0);
}

void UnitGradient::ensure(const cv::Rect &area)
{
    const cv::Rect clipped = area & cv::Rect(0, 0, m_level.cols, m_level.rows);
    if (clipped.empty())
        return;
    std::vector<int> missing;
    // br() is exclusive, hence the - 1: columns 30 to 33 touch tiles 0 and 1, while an area ending
    // at column 31 stays in tile 0.
    for (int ty = clipped.y / kTile; ty <= (clipped.br().y - 1) / kTile; ++ty)
        for (int tx = clipped.x / kTile; tx <= (clipped.br().x - 1) / kTile; ++tx)
            if (!m_done[size_t(ty) * m_tiles_x + tx])
                missing.push_back(ty * m_tiles_x + tx);
    // Each missing tile is listed once and tiles don't overlap, so the workers write separate
    // pixels. The flags are set only after the loop, by the calling thread.
    orv::parallel_for(cv::Range(0, int(missing.size())), [&](const cv::Range &r) {
        for (int i = r.start; i < r.end; ++i)
            compute_tile(missing[size_t(i)]);
    });
    for (int t : missing)
        m_done[size_t(t)] = 1;
}

void UnitGradient::compute_tile(int tile)
{
    const int tx = tile % m_tiles_x;
    const int ty = tile / m_tiles_x;
    const int w = m_level.cols, h = m_level.rows;
    const cv::Rect rect = cv::Rect(tx * kTile, ty * kTile, kTile, kTile) & cv::Rect(0, 0, w, h);
    // A 3x3 Sobel of our own: tiles are small, and a library filter call
    // costs more to set up than the tile takes to compute. Borders
    // replicate, as for the whole image.
    const float thr = 8.f * m_threshold; // Sobel sums are 8 x grey levels per pixel
    // The floor keeps flat pixels out when the threshold is 0: their squared length 0 would
    // otherwise pass the test and be divided by.
    const float thr2 = std::max(thr * thr, 1e-6f);
    auto store = [&](float *out, float fx, float fy) {
        const float m2 = fx * fx + fy * fy;
        const float inv = m2 >= thr2 ? 1.f / std::sqrt(m2) : 0.f;
        out[0] = fx * inv;
        out[1] = fy * inv;
    };
    for (int y = rect.y; y < rect.br().y; ++y) {
        const std::uint8_t *r0 = m_level.ptr<std::uint8_t>(std::max(y - 1, 0));
        const std::uint8_t *r1 = m_level.ptr<std::uint8_t>(y);
        const std::uint8_t *r2 = m_level.ptr<std::uint8_t>(std::min(y + 1, h - 1));
        float *out = m_field.ptr<float>(y);
        auto scalar = [&](int x) {
            const int xl = std::max(x - 1, 0), xr = std::min(x + 1, w - 1);
            const int fx = (r0[xr] - r0[xl]) + 2 * (r1[xr] - r1[xl]) + (r2[xr] - r2[xl]);
            const int fy = (r2[xl] + 2 * r2[x] + r2[xr]) - (r0[xl] + 2 * r0[x] + r0[xr]);
            store(out + 2 * x, float(fx), float(fy));
        };
        int x = rect.x;
        const int end = rect.br().x;
        // Column 0 has no left neighbour to load, so it goes through the clamping scalar path.
        for (; x < end && x < 1; ++x)
            scalar(x);
#if CV_SIMD128
        const cv::v_float32x4 vthr2 = cv::v_setall_f32(thr2);
        const cv::v_float32x4 zero = cv::v_setzero_f32();
        // The right-hand load reads up to column x + 8, which must exist. In a level 32 wide,
        // blocks start at 1, 9 and 17, and columns 25 to 31 are left to the scalar loop.
        for (; x + 8 <= end && x + 8 < w; x += 8) {
            const cv::v_int16x8 a0 = cv::v_reinterpret_as_s16(cv::v_load_expand(r0 + x - 1));
            const cv::v_int16x8 b0 = cv::v_reinterpret_as_s16(cv::v_load_expand(r0 + x));
            const cv::v_int16x8 c0 = cv::v_reinterpret_as_s16(cv::v_load_expand(r0 + x + 1));
            const cv::v_int16x8 a1 = cv::v_reinterpret_as_s16(cv::v_load_expand(r1 + x - 1));
            const cv::v_int16x8 c1 = cv::v_reinterpret_as_s16(cv::v_load_expand(r1 + x + 1));
            const cv::v_int16x8 a2 = cv::v_reinterpret_as_s16(cv::v_load_expand(r2 + x - 1));
            const cv::v_int16x8 b2 = cv::v_reinterpret_as_s16(cv::v_load_expand(r2 + x));
            const cv::v_int16x8 c2 = cv::v_reinterpret_as_s16(cv::v_load_expand(r2 + x + 1));
            // 16 bits are enough: each sum lies within 4 x 255 = 1020 either way.
            const cv::v_int16x8 gx = (c0 - a0) + ((c1 - a1) << 1) + (c2 - a2);
            const cv::v_int16x8 gy = (a2 + (b2 << 1) + c2) - (a0 + (b0 << 1) + c0);
            cv::v_int32x4 gx_lo, gx_hi, gy_lo, gy_hi;
            cv::v_expand(gx, gx_lo, gx_hi);
            cv::v_expand(gy, gy_lo, gy_hi);
            const cv::v_float32x4 fxs[2] = {cv::v_cvt_f32(gx_lo), cv::v_cvt_f32(gx_hi)};
            const cv::v_float32x4 fys[2] = {cv::v_cvt_f32(gy_lo), cv::v_cvt_f32(gy_hi)};
            for (int k = 0; k < 2; ++k) {
                const cv::v_float32x4 m2 = fxs[k] * fxs[k] + fys[k] * fys[k];
                const cv::v_float32x4 keep = m2 >= vthr2;
                // The max keeps the root's argument above zero; the select then zeroes the weak
                // lanes, as the scalar path does.
                const cv::v_float32x4 inv = cv::v_select(keep, cv::v_invsqrt(cv::v_max(m2, vthr2)), zero);
                cv::v_store_interleave(out + 2 * (x + 4 * k), fxs[k] * inv, fys[k] * inv);
            }
        }
#endif
        for (; x < end; ++x)
            scalar(x);
    }
}

} // namespace orv
