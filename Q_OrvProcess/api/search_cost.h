#pragma once
// What a search will cost, from the sizes and the parameters alone, before
// any work: the memory it holds at its peak and the work it does. The
// request stage refuses a search whose memory would pass kMaxSearchBytes;
// the panel runs one whose work is large off its GUI thread. Both figures
// are bounds more than forecasts: a template's edges are not counted, so
// each of its pixels is charged as a busy texture's would be.

#include "orv_match.h"
#include "search_params.h"

#include <opencv2/core/types.hpp>

namespace orv {

// The most memory one search may hold at its peak (q_orvprocess.h).
constexpr double kMaxSearchBytes = kOrvMaxSearchBytes;

struct SearchCost
{
    double bytes = 0; // at the peak: model build, pyramid, gradients, coarse scan, fit
    double work = 0;  // about the nanoseconds it takes on one core
};

// The cost of searching a `temp`-sized template in an `image`-sized
// picture with `params` (checked as search_params.h states). A template
// larger than the picture at every scale costs nothing: no work is done.
SearchCost search_cost(cv::Size temp, cv::Size image, const SearchParams &params);

} // namespace orv
