#pragma once
// The one place where the panel's inputs are checked and its record turned
// into the core's parameters, for q_image_position and q_image_match alike.

#include "orv_match.h"
#include "pyramid/pyramid_levels.h"
#include "search_params.h"

#include <ctemplateproperty.h>

#include <opencv2/core.hpp>

#include <string>

namespace orv {

// Minimum score when the record's `length` is 0.
constexpr double kDefaultMinScore = 0.5;
// Instances reported at most; a larger `count` asks for this many, and a
// `count` below 1 for one.
constexpr int kMaxInstances = 100;

// Smallest instance searched: its smaller side, in pixels, twice the
// pyramid's smallest top-level size. Smaller ones would be scanned at full
// resolution over every pose, the costliest scan there is, for instances
// the coarse scan hardly tells from clutter.
constexpr double kMinInstanceSide = 2 * orv::kMinTopSide;

struct SearchRequest
{
    SearchParams params;
    eTemplateCenType mode = cen_shape; // the point to report
    double asked_scale_min = 1; // the record's scale start, before clamping
    // Why the inputs, the record or the options were refused: which one,
    // and why; empty otherwise.
    std::string refusal;
};

// Checks the images and the record and fills `out`. Returns found when the
// search may run, template_too_large for a template wider or taller than
// the image, and refused for anything else q_orvprocess.h lists, including
// a scale range wholly below kMinInstanceSide; `out` is then unspecified.
// A range reaching below it starts at it (params.scale_min above
// asked_scale_min). `instances` is how many the caller reports at most.
// The options (orv_match.h) are checked last. Every refusal names the
// input and the reason in `out.refusal`.
OrvSearchStatus make_request(const cv::Mat &temp, const cv::Mat &img, const CTemplateProperty &pro, int instances,
                             const OrvSearchOptions &options, SearchRequest &out);

} // namespace orv
