#pragma once
// Wide scale ranges: the time and the peak memory of one search per range,
// through the panel's interface, each range in a process of its own so
// that the peak belongs to that search alone.

namespace bench {

// Prints the table, running `self --range-case i` for every case.
void run_range_table(const char *self);
// Runs case `index` and prints its row; false for an unknown index.
bool run_range_case(int index);

} // namespace bench
