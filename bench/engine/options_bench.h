#pragma once
// What the search options buy, through q_image_match on one core: a
// quarter-image region against the whole image (2448 x 2048, 64 x 40,
// +-180), how closely a time limit is kept at 5 MP, the coverage a 30 %
// hidden part shows, and how little a masked area's content moves score
// and pose. Each beside what a host had without the option.

namespace bench {

void run_options(int scenes);

} // namespace bench
