#pragma once
// The inner loop of the coarse scan: for one row of positions, the best
// coarse sum over every pose and the first pose reaching it. Built once for
// the baseline instruction set and, on x86-64, once more for AVX2; both
// give the same bytes, and the AVX2 one is chosen only when the CPU has it.

#include <cstdint>

namespace orv {

// Positions handled together at most; map rows must allow reads this far
// past their end.
constexpr int kScanChunk = 128;
// Rows of positions are padded to a multiple of this: the kernel takes
// the last ones one vector (of up to 32 bytes) at a time.
constexpr int kScanStep = 32;

struct RowScan
{
    const std::uint8_t *row;      // maps' origin moved to the row's first position
    const std::int64_t *offsets;  // `poses` x `points` byte offsets from a position
    int points;                   // at most 63, so a sum fits in a byte
    int poses;
    int width;                    // positions, a multiple of kScanStep
    std::uint8_t *best;           // in: a floor below which nothing is kept; out: best sums
    std::int32_t *best_pose;      // out where a sum beat `best`: the first pose that did
};

using RowScanner = void (*)(const RowScan &);

// The baseline build; the one to compare others with.
void scan_row_baseline(const RowScan &scan);
// The AVX2 build, or null when this build has none or the CPU lacks AVX2.
RowScanner avx2_row_scanner();
// The fastest build this CPU runs.
RowScanner row_scanner();

} // namespace orv
