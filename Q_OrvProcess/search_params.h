#pragma once
// What the core search is asked for, in its own units. The caller checks
// the values (see the comments); the search relies on them.

#include <opencv2/core.hpp>

namespace orv {

struct SearchParams
{
    double angle_min = 0;    // degrees; positive turns x towards y (clockwise on screen)
    double angle_max = 0;    // degrees, >= angle_min; a span of 360 or more is the whole turn
    double scale_min = 1;    // factor, > 0
    double scale_max = 1;    // factor, >= scale_min
    int grad_threshold = 0;  // grey levels per pixel, >= 0; 0 = chosen from the template
    bool polarity = true;    // edge polarity must match; false: inverted contrast matches too
    double min_score = 0.5;  // 0..1
    int max_count = 1;       // instances reported, >= 1
    // Only instances whose reported point (the centre, or with
    // `centroid_point` the grey-level centroid) rounds to a pixel of it;
    // empty: anywhere. Within the image.
    cv::Rect region;
    bool centroid_point = false;
    // CV_8UC1 of the template's size, 0 = ignore; empty: none.
    cv::Mat mask;
    // Milliseconds from the start of search() after which it looks at no
    // more poses and returns what it found, refined; 0: no limit.
    double time_limit_ms = 0;
};

} // namespace orv
