#pragma once
// Many instances in one picture: twelve copies of a 64 x 40 part at random
// poses in a camera image, searched with a count of 12: how many are found
// within 0.1 px, duplicates and strays, and the time beside the search for
// the best one only in the same pictures.

namespace bench {

void run_instances(int scenes);

} // namespace bench
