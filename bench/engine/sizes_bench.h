#pragma once
// Instances smaller and larger than the template: a 64 x 40 textured
// template and a flat grey part at a few scales, each searched over a full
// turn and its scale +-10 %, with position, angle and scale errors.

namespace bench {

void run_sizes(int scenes);

} // namespace bench
