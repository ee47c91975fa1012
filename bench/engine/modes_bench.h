#pragma once
// The positioning modes 2..5 on alignment marks (a corner, two facing
// corners, an H, a cross, an X), 48..200 px, at random sub-pixel poses over
// a full turn, on clutter, with grey-level noise of sigma 5: the error of
// each mode's point, the same scenes with mode 0 for comparison (its
// centre, and the feature point predicted from its pose), the point's
// movement when the learning rectangle is drawn up to 4 px larger or
// smaller on every side, the error with 30 % of the mark hidden away from
// the point, and the time of a search with the mode against mode 0.

namespace bench {

void run_modes(int scenes);

// One picture per mode for the README: a mark turned by 20 degrees, the
// edges the mode measured (cyan) and its point (red cross), enlarged 3x,
// written as DIR/mode_<n>_<mark>.png. False when a search or a write fails.
bool write_mode_pictures(const char *dir);

} // namespace bench
