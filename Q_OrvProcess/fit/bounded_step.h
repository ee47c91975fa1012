#pragma once
// A Gauss-Newton step that keeps one parameter (the angle) within the range
// the search was asked for: a fit follows the picture's best pose, which
// for an instance just beyond the range, or a look-alike, lies outside it.

#include <opencv2/core.hpp>

#include <algorithm>

namespace orv {

// Solves h * step = b for a step whose parameter `k` ends within lo..hi
// from `at`. Where the free step would leave the range, the parameter is
// held at the bound it crosses and the others are solved again with it
// there, so they settle where that bound's pose is best. False when a
// system is singular.
template <int n>
bool solve_within(cv::Matx<double, n, n> h, cv::Vec<double, n> b, int k, double at, double lo, double hi,
                  cv::Vec<double, n> &step)
{
    if (!cv::solve(h, b, step, cv::DECOMP_CHOLESKY))
        return false;
    const double free_end = at + step[k];
    const double end = std::clamp(free_end, lo, hi);
    if (end == free_end)
        return true;
    const double held = end - at;
    for (int r = 0; r < n; ++r)
        b[r] -= h(r, k) * held;
    for (int r = 0; r < n; ++r)
        h(r, k) = h(k, r) = 0;
    h(k, k) = 1;
    b[k] = held;
    return cv::solve(h, b, step, cv::DECOMP_CHOLESKY);
}

} // namespace orv
