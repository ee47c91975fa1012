#pragma once
// A straight edge as the positioning modes keep it: its line, the
// stretches along it where the edge shows, and the step's polarity; and
// its refit to a picture's own edge.
//
// measure_line(): samples the picture along the stretches of a predicted
// edge (less `trim` at each end, where a corner or a crossing bar spoils
// the profile), finds the step across each sample within `reach`
// (edge_crossing.h) and fits a line robustly; then samples again along the
// fitted line within a pixel, half a pixel apart (at most 48 samples),
// places each crossing with the plateau levels of its neighbours (leaving
// out one whose own plateaus stray from those by a fifth of the contrast:
// something else borders the edge there), and fits once more. False when fewer than a fifth of the samples, or fewer than
// six, agree on a line: a stretch hidden or out of the picture is left
// out, but no line is made from a few chance steps.

#include "measure/straight_line.h"

#include <opencv2/core.hpp>

#include <vector>

namespace orv {

struct EdgeRun
{
    double from = 0, to = 0; // along the line (StraightLine::along), from <= to
};

struct EdgeLine
{
    StraightLine line;
    std::vector<EdgeRun> runs; // where the edge shows, in order along the line
    // +1: the grey level rises along the line's normal; -1: it falls; 0:
    // it changes sides along the line (a checkerboard's edge).
    int polarity = 0;
    double contrast = 0; // grey levels across the edge, magnitude

    double length() const;
    double from() const { return runs.empty() ? 0 : runs.front().from; }
    double to() const { return runs.empty() ? 0 : runs.back().to; }
    // True when the edge shows within `gap` of t on both sides.
    bool shows_around(double t, double gap) const;
};

// Stretches of sorted positions `t` along a line, split where two
// neighbours lie more than `gap` apart.
std::vector<EdgeRun> runs_of(std::vector<double> t, double gap);

bool measure_line(const cv::Mat &img, const EdgeLine &predicted, double reach, double trim, double min_contrast,
                  EdgeLine &out);

} // namespace orv
