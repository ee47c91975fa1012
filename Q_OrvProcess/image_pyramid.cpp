/*
 * Builds a stack of successively halved images, and computes for one level a field of unit
 * gradient directions, tile by tile on demand. reset() must come first: it binds the level and
 * marks its tiles as not computed. ensure() then fills the tiles an area touches that are still
 * missing, in parallel, so repeated requests over the same region cost little.
 */
#include "image_pyramid.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace orv {

void build_pyramid(const cv::Mat &img, int top, std::vector<cv::Mat> &levels)
{
    levels.resize(size_t(top) + 1);
    // Shares img's pixels rather than copying them, so writing to img later changes level 0 too.
    levels[0] = img;
    for (int l = 1; l <= top; ++l)
        cv::pyrDown(levels[size_t(l) - 1], levels[size_t(l)]);
}

void UnitGradient::reset(const cv::Mat &level, float threshold)
{
    m_level = level;
    m_threshold = threshold;
    // A field of the same size is reused with its old values, so a tile's contents count only once
    // ensure() has covered it.
    if (m_field.size() != level.size())
        m_field.create(level.size(), CV_32FC2);
    m_tiles_x = (level.cols + kTile - 1) / kTile;
    m_tiles_y = (level.rows + kTile - 1) / kTile;
    m_done.assign(size_t(m_tiles_x) * size_t(m_tiles_y), 0);
}

void UnitGradient::ensure(const cv::Rect &area)
{
    const cv::Rect clipped = area & cv::Rect(0, 0, m_level.cols, m_level.rows);
    if (clipped.empty())
        return;
    std::vector<int> missing;
    // br() is exclusive, hence the - 1: an area ending exactly on a tile boundary does not pull in
    // the next tile.
    for (int ty = clipped.y / kTile; ty <= (clipped.br().y - 1) / kTile; ++ty)
        for (int tx = clipped.x / kTile; tx <= (clipped.br().x - 1) / kTile; ++tx)
            if (!m_done[size_t(ty) * m_tiles_x + tx])
                missing.push_back(ty * m_tiles_x + tx);
    cv::parallel_for_(cv::Range(0, int(missing.size())), [&](const cv::Range &r) {
        for (int i = r.start; i < r.end; ++i)
            compute_tile(missing[size_t(i)]);
    });
    // Flags are set after the loop has finished; the workers only write separate tiles of the
    // field.
    for (int t : missing)
        m_done[size_t(t)] = 1;
}

void UnitGradient::compute_tile(int tile)
{
    const int tx = tile % m_tiles_x;
    const int ty = tile / m_tiles_x;
    const cv::Rect rect = cv::Rect(tx * kTile, ty * kTile, kTile, kTile)
                          & cv::Rect(0, 0, m_level.cols, m_level.rows);
    // Sobel on a sub-matrix reads the real neighbours outside it, so tiles
    // agree with a whole-image computation.
    cv::Mat gx, gy;
    cv::Sobel(m_level(rect), gx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(m_level(rect), gy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    const float thr = 8.f * m_threshold; // Sobel sums are 8 x grey levels per pixel
    // The floor makes flat pixels give (0, 0) even at threshold 0, instead of dividing by zero.
    const float thr2 = std::max(thr * thr, 1e-6f);
    for (int y = 0; y < rect.height; ++y) {
        const short *px = gx.ptr<short>(y);
        const short *py = gy.ptr<short>(y);
        float *out = m_field.ptr<float>(rect.y + y) + 2 * rect.x;
        int x = 0;
#if CV_SIMD128
        const cv::v_float32x4 vthr2 = cv::v_setall_f32(thr2);
        const cv::v_float32x4 zero = cv::v_setzero_f32();
        for (; x + 4 <= rect.width; x += 4) {
            const cv::v_float32x4 fx = cv::v_cvt_f32(cv::v_load_expand(px + x));
            const cv::v_float32x4 fy = cv::v_cvt_f32(cv::v_load_expand(py + x));
            const cv::v_float32x4 m2 = fx * fx + fy * fy;
            const cv::v_float32x4 keep = m2 >= vthr2;
            // The max keeps the root's argument positive in lanes the select then zeroes.
            const cv::v_float32x4 inv = cv::v_select(keep, cv::v_invsqrt(cv::v_max(m2, vthr2)), zero);
            cv::v_store_interleave(out + 2 * x, fx * inv, fy * inv);
        }
#endif
        for (; x < rect.width; ++x) {
            const float fx = px[x];
            const float fy = py[x];
            const float m2 = fx * fx + fy * fy;
            // With threshold 5, thr2 is 1600; a gradient (30, 40) has m2 2500 and is stored as
            // (0.6, 0.8).
            const float inv = m2 >= thr2 ? 1.f / std::sqrt(m2) : 0.f;
            out[2 * x] = fx * inv;
            out[2 * x + 1] = fy * inv;
        }
    }
}

} // namespace orv
