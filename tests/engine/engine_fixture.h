#pragma once
// A small scene with a known pose and the record that searches it.

#include "synthetic_scene.h"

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
                                std::uint64_t seed, bool inverted = false, cv::Size image = cv::Size(320, 240))
{
    const cv::Mat source = orv_test::make_object_source(templ, seed);
    orv_test::SceneSpec spec;
    spec.centre = centre;
    spec.angle_deg = angle;
    spec.scale = scale;
    spec.inverted = inverted;
    spec.seed = seed;
    EngineScene s;
    s.image = orv_test::render_scene(orv_test::make_background(image, seed + 1), source, spec);
    s.temp = orv_test::template_from_source(source);
    s.centre = centre;
    s.angle = angle;
    s.scale = scale;
    return s;
}

// A record searching +-deviation degrees and scale_lo..scale_hi percent.
inline CTemplateProperty engine_record(int deviation, int scale_lo = 100, int scale_hi = 100, int positive = 1)
{
    CTemplateProperty pro;
    pro.type = temp_type_default;
    pro.cen_type = cen_shape;
    pro.length = 0;
    pro.degree_start = 100 - deviation;
    pro.degree_end = 100 + deviation;
    pro.scale_start = scale_lo;
    pro.scale_end = scale_hi;
    pro.count = 0;
    pro.grad_th = 0;
    pro.positive = positive;
    return pro;
}

inline double angle_error(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d < -180)
        d += 360;
    return std::abs(d);
}
