#pragma once
// Real photographs: patches cut from every picture of a directory and
// searched at +-180 degrees. An exact copy (the picture itself, or turned
// by a right angle without resampling) must be found to 0.01 px and 0.01
// degrees; a copy turned by any angle with bilinear resampling must be found
// within 1 px and 0.5 degrees. Counts each outcome and the errors.

namespace bench {

// False when the directory holds no readable picture.
bool run_photos(const char *dir, bool verbose);

} // namespace bench
