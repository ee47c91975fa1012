#pragma once
// The virtual camera's default picture: a circuit board seen from above,
// with fiducial marks, mounting holes, chips, parts and a 2-D code whose
// clean edges make good templates.

#include <opencv2/core.hpp>

namespace orv_sdk {

// Renders the board into a new width x height CV_8UC3 (blue-green-red)
// matrix. Deterministic: the same size gives the same picture. Sizes below
// 64 x 48 give a plain board.
cv::Mat render_board(int width, int height);

} // namespace orv_sdk
