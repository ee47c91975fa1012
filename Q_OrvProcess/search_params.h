#pragma once
// The record's fields turned into the numbers the search works with.

#include <ctemplateproperty.h>

namespace orv {

// Minimum score when the record's `length` is 0.
constexpr double kDefaultMinScore = 0.5;

struct SearchParams
{
    double angle_min = 0;   // radians
    double angle_max = 0;   // radians; angle_max - angle_min <= 2 pi
    bool full_circle = false;
    double scale_min = 1;   // factor
    double scale_max = 1;
    int grad_threshold = 0; // grey levels per pixel; 0 = automatic
    bool polarity = true;   // edge polarity must match
    double min_score = kDefaultMinScore;
    int cen_type = 0;
};

// Converts a record into search parameters. Returns false, leaving `out`
// unspecified, for a record the search refuses: an angle or scale range
// whose start exceeds its end, a scale start of 0 % or less, a negative
// `grad_th`, a `length` outside 0..100, a `positive` other than 0 or 1,
// or an unknown `cen_type`.
bool search_params_from_record(const CTemplateProperty &pro, SearchParams &out);

} // namespace orv
