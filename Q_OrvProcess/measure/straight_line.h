#pragma once
// Straight lines fitted to sub-pixel edge points: a total least-squares
// fit, made robust by a consensus step first, and what the positioning
// modes build from lines (intersections, the mean of nearly parallel
// lines).
//
// Coordinates are pixels, any origin. A line's normal is its direction
// turned by a quarter turn from x towards y; distances along the normal
// are signed.

#include <opencv2/core/types.hpp>

#include <vector>

namespace orv {

struct StraightLine
{
    cv::Point2d point{0, 0}; // a point on the line: the centroid of what it was fitted to
    cv::Point2d dir{1, 0};   // unit direction

    cv::Point2d normal() const { return cv::Point2d(-dir.y, dir.x); }
    double distance(const cv::Point2d &p) const { return normal().dot(p - point); }
    double along(const cv::Point2d &p) const { return dir.dot(p - point); }
    cv::Point2d at(double t) const { return point + t * dir; }
};

// Total least squares: the line through the points' centroid along their
// principal axis. False for fewer than two points or all in one place.
bool fit_line_tls(const std::vector<cv::Point2d> &points, StraightLine &out);

// A line through most of the points although some lie far off (clutter, a
// hidden stretch): the two-point line with the most points within
// `inlier_distance` (pairs tried in a fixed order, so the result is
// reproducible), then total least squares on its inliers, repeated with a
// band that narrows to three times their spread (not below 0.3
// pixel). `inliers`, when given, receives the indices of the points the
// final fit used. False when fewer than `min_inliers` (at least 2) agree.
bool fit_line_robust(const std::vector<cv::Point2d> &points, double inlier_distance, size_t min_inliers,
                     StraightLine &out, std::vector<size_t> *inliers = nullptr);

// The rounds of fit_line_robust after its consensus step, from `start`:
// for points already known to lie along a line but for a few.
bool refine_line(const std::vector<cv::Point2d> &points, const StraightLine &start, double inlier_distance,
                 size_t min_inliers, StraightLine &out, std::vector<size_t> *inliers = nullptr);

// Where two lines cross; false when they are closer to parallel than
// about 3 degrees.
bool intersect(const StraightLine &a, const StraightLine &b, cv::Point2d &at);

// The line midway among nearly parallel lines: their directions averaged
// (each turned to agree with the first), placed at the mean of their
// distances along that normal, each measured at its own point.
StraightLine mean_line(const std::vector<StraightLine> &lines);

} // namespace orv
