/*
 * Compiles the row kernel for the baseline instruction set and picks at run time between it and
 * the AVX2 build.
 */
#include "scan/coarse_rows.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/core/hal/intrin.hpp>

namespace orv {

namespace baseline {
#include "scan/coarse_rows.simd.hpp"
} // namespace baseline

#ifdef ORV_AVX2_SCAN
void scan_row_avx2(const RowScan &scan); // coarse_rows_avx2.cpp
#endif

void scan_row_baseline(const RowScan &scan)
{
    baseline::scan_row_kernel(scan);
}

RowScanner avx2_row_scanner()
{
#ifdef ORV_AVX2_SCAN
    // Checked before the pointer is handed out, as AVX2 instructions fault on a CPU without them.
    if (cv::checkHardwareSupport(CV_CPU_AVX2))
        return scan_row_avx2;
#endif
    return nullptr;
}

RowScanner row_scanner()
{
    const RowScanner wide = avx2_row_scanner();
    return wide ? wide : scan_row_baseline;
}

} // namespace orv
