#pragma once
// Whether wide scale ranges find their instances: success per band of
// scale across each range, clean, with noise and partly hidden, and the
// false alarms on object-free scenes, through the panel's interface.

namespace bench {

// Prints the table, `scenes` clean scenes per band (half as many for
// each degraded condition).
void run_range_bands(int scenes);

} // namespace bench
