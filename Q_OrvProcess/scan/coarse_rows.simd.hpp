// The row kernel of scan/coarse_rows.h. Each unit that includes it compiles it
// for its own instruction set inside its own namespace, so no inline code
// is shared between builds; it uses no library templates for that reason.

#if CV_SIMD
// Pose `k` for the lanes set in `improved`: few lanes, so one at a time.
inline void mark_pose(const cv::v_uint8 &improved, int k, std::int32_t *best_pose)
{
    for (unsigned bits = unsigned(cv::v_signmask(improved)); bits; bits &= bits - 1)
        best_pose[trailingZeros32(bits)] = k;
}
#endif

// Poses are the inner loop: neighbouring poses read almost the same map
// bytes, which then come from the first-level cache.
inline void scan_row_kernel(const orv::RowScan &s)
{
    const int n = s.points;
#if CV_SIMD
    constexpr int L = cv::v_uint8::nlanes;
    for (int x0 = 0; x0 + 4 * L <= s.width; x0 += 4 * L) {
        const std::uint8_t *row = s.row + x0;
        std::uint8_t *best = s.best + x0;
        std::int32_t *best_pose = s.best_pose + x0;
        cv::v_uint8 t0 = cv::vx_load(best), t1 = cv::vx_load(best + L);
        cv::v_uint8 t2 = cv::vx_load(best + 2 * L), t3 = cv::vx_load(best + 3 * L);
        for (int k = 0; k < s.poses; ++k) {
            const std::int64_t *off = s.offsets + std::int64_t(k) * n;
            cv::v_uint8 a0 = cv::vx_setzero_u8(), a1 = a0, a2 = a0, a3 = a0;
            for (int i = 0; i < n; ++i) {
                const std::uint8_t *p = row + off[i];
                a0 += cv::vx_load(p); // saturating, but 63 x 4 fits
                a1 += cv::vx_load(p + L);
                a2 += cv::vx_load(p + 2 * L);
                a3 += cv::vx_load(p + 3 * L);
            }
            const cv::v_uint8 m0 = a0 > t0, m1 = a1 > t1, m2 = a2 > t2, m3 = a3 > t3;
            if (!cv::v_check_any(m0 | m1 | m2 | m3))
                continue;
            mark_pose(m0, k, best_pose);
            mark_pose(m1, k, best_pose + L);
            mark_pose(m2, k, best_pose + 2 * L);
            mark_pose(m3, k, best_pose + 3 * L);
            t0 = cv::v_max(t0, a0);
            t1 = cv::v_max(t1, a1);
            t2 = cv::v_max(t2, a2);
            t3 = cv::v_max(t3, a3);
        }
        cv::v_store(best, t0);
        cv::v_store(best + L, t1);
        cv::v_store(best + 2 * L, t2);
        cv::v_store(best + 3 * L, t3);
    }
    // The row's last positions one vector at a time, so a row just over a
    // whole number of blocks costs no whole block more.
    for (int x0 = s.width / (4 * L) * (4 * L); x0 < s.width; x0 += L) {
        const std::uint8_t *row = s.row + x0;
        std::uint8_t *best = s.best + x0;
        std::int32_t *best_pose = s.best_pose + x0;
        cv::v_uint8 t0 = cv::vx_load(best);
        for (int k = 0; k < s.poses; ++k) {
            const std::int64_t *off = s.offsets + std::int64_t(k) * n;
            cv::v_uint8 a0 = cv::vx_setzero_u8();
            for (int i = 0; i < n; ++i)
                a0 += cv::vx_load(row + off[i]);
            const cv::v_uint8 m0 = a0 > t0;
            if (!cv::v_check_any(m0))
                continue;
            mark_pose(m0, k, best_pose);
            t0 = cv::v_max(t0, a0);
        }
        cv::v_store(best, t0);
    }
#else
    for (int x = 0; x < s.width; ++x) {
        for (int k = 0; k < s.poses; ++k) {
            const std::int64_t *off = s.offsets + std::int64_t(k) * n;
            int sum = 0;
            for (int i = 0; i < n; ++i)
                sum += s.row[off[i] + x];
            if (sum > s.best[x]) {
                s.best[x] = std::uint8_t(sum);
                s.best_pose[x] = k;
            }
        }
    }
#endif
}
