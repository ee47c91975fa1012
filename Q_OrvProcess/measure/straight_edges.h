#pragma once
// The dominant straight edges of a template, found when a positioning
// mode is learnt.
//
// The template's thin sub-pixel edge points (edge_points.h) are grouped
// into lines by consensus: each hypothesis is the line through one strong
// point across its own gradient; the one that gathers most points lying
// within a pixel of it, with a gradient within 20 degrees of its normal, is
// fitted by total least squares and its points taken away; again until no
// line of `min_length` remains. Each line is then refitted to the
// template's grey levels (edge_line.h), which places it as exactly as the
// search will place it in the picture. A curve yields no line: its points
// stray from any chord by more than the fit allows.

#include "measure/edge_line.h"

#include <opencv2/core.hpp>

#include <vector>

namespace orv {

// Template pixels; `grad_threshold` as the record's grad_th (0: chosen
// from the template). Longest first.
std::vector<EdgeLine> straight_edges(const cv::Mat &temp, int grad_threshold, double min_length);

} // namespace orv
