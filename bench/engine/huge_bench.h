#pragma once
// Searches far beyond a camera's picture, through the panel's interface:
// an 8192 x 8192 picture with an 8000 x 8000 template at +-10 deg and
// 90..110 %, and with a 4000 x 4000 template over a full turn and 50..150 %.
// Each runs in its own process, so that its peak resident memory is its own.

namespace bench {

// Runs case `index` and prints its line; false for an unknown index.
bool run_huge_case(int index);
// Runs every case, each by starting `self` with --huge-case N.
void run_huge_table(const char *self);

} // namespace bench
