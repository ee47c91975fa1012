#pragma once
// What the core search is asked for, in its own units. The caller checks
// the values (see the comments); the search relies on them.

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
};

} // namespace orv
