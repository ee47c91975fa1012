#pragma once
// A small scene with a known pose and the record that searches it.

#include "synthetic_scene.h"

#include <angles.h>
#include <search_params.h>

#include <ctemplateproperty.h>

#include <opencv2/core.hpp>

#include <cmath>

struct EngineScene
{
    cv::Mat temp;
    cv::Mat image;
    cv::Point2d centre;
    double angle = 0;
    double scale = 1;
};

inline EngineScene engine_scene(cv::Size templ, cv::Point2d centre, double angle, double scale,
                                std::uint64_t seed, bool inverted = false, cv::Size image = cv::Size(320, 240),
                                double noise_sigma = 0)
{
    const cv::Mat source = orv_test::make_object_source(templ, seed);
    orv_test::SceneSpec spec;
    spec.centre = centre;
    spec.angle_deg = angle;
    spec.scale = scale;
    spec.inverted = inverted;
    spec.seed = seed;
    spec.noise_sigma = noise_sigma;
    EngineScene s;
    s.image = orv_test::render_scene(orv_test::make_background(image, seed + 1), source, spec);
    s.temp = orv_test::template_from_source(source);
    s.centre = centre;
    s.angle = angle;
    s.scale = scale;
    return s;
}

// The core's parameters for +-deviation degrees and scale factors lo..hi.
inline orv::SearchParams engine_params(double deviation, double scale_lo = 1, double scale_hi = 1,
                                       bool polarity = true)
{
    // Fields not set here keep their defaults, and engine_record copies min_score, max_count and
    // grad_threshold from them.
    orv::SearchParams p;
    p.angle_min = -deviation;
    p.angle_max = deviation;
    p.scale_min = scale_lo;
    p.scale_max = scale_hi;
    p.polarity = polarity;
    return p;
}

// The panel's record asking for the same search: the record holds ranges
// around 100 (see ctemplateproperty.h).
inline CTemplateProperty engine_record(const orv::SearchParams &p)
{
    CTemplateProperty pro;
    pro.type = temp_type_default;
    pro.cen_type = cen_shape;
    pro.length = int(std::lround(p.min_score * 100));
    // Whole degrees only: -30 to 30 becomes 70 to 130, and a fraction of a degree is lost.
    pro.degree_start = 100 + int(std::lround(p.angle_min));
    pro.degree_end = 100 + int(std::lround(p.angle_max));
    pro.scale_start = int(std::lround(p.scale_min * 100));
    pro.scale_end = int(std::lround(p.scale_max * 100));
    pro.count = p.max_count;
    pro.grad_th = p.grad_threshold;
    pro.positive = p.polarity ? 1 : 0;
    return pro;
}

// A search over the whole turn at the template's size that reports
// positioning mode `mode`.
inline CTemplateProperty full_turn_record(eTemplateCenType mode, double min_score = 0.5)
{
    orv::SearchParams p = engine_params(180);
    p.min_score = min_score;
    CTemplateProperty pro = engine_record(p);
    pro.cen_type = mode;
    return pro;
}

// The difference is wrapped before its size is taken, so 179 and -179 count as 2 apart, not 358.
inline double angle_error(double a, double b)
{
    return std::abs(orv::wrap_degrees(a - b));
}
