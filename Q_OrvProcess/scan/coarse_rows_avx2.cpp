// Compiled with -mavx2 and entered only on CPUs that have it. OpenCV's
// universal intrinsics are told so before any of its headers is read: its
// wide types become 256 bits, in a namespace of their own.
#define CV_CPU_DISPATCH_MODE AVX2
#define CV_AVX 1
#define CV_AVX2 1
#include <immintrin.h>

#include "scan/coarse_rows.h"

#include <opencv2/core/hal/intrin.hpp>

#if !CV_SIMD256
#error "coarse_rows_avx2.cpp needs OpenCV's 256-bit intrinsics"
#endif

namespace orv {

namespace avx2 {
#include "scan/coarse_rows.simd.hpp"
} // namespace avx2

void scan_row_avx2(const RowScan &scan)
{
    avx2::scan_row_kernel(scan);
}

} // namespace orv
