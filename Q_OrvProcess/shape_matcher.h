#pragma once
// The search behind Q_OrvProcess, with the whole pose in its result; the
// benchmark and the tests use it to check angle and scale as well.

#include "q_orvprocess_export.h"

#include <ctemplateproperty.h>

#include <opencv2/core.hpp>

#include <memory>

namespace orv {

struct MatchResult
{
    cv::Point2d centre;  // template centre ((w - 1) / 2, (h - 1) / 2) under the pose, image pixels
    cv::Point2d point;   // the point the record's cen_type asks for
    double angle = 0;    // degrees in (-180, 180]; positive turns x towards y (clockwise on screen)
    double scale = 1;    // factor
    double score = 0;    // 0..1
    bool inverted = false; // found with inverted contrast (only when positive is 0)
};

class Q_ORVPROCESS_EXPORT ShapeMatcher
{
public:
    ShapeMatcher();
    ~ShapeMatcher();
    ShapeMatcher(const ShapeMatcher &) = delete;
    ShapeMatcher &operator=(const ShapeMatcher &) = delete;

    // Same contract as Q_OrvProcess::q_image_position; on false `out` is
    // untouched. Never throws.
    bool find(const cv::Mat &temp, const cv::Mat &img, const CTemplateProperty &pro, MatchResult &out);

    // Builds (or finds in the cache) the model `find` would use for this
    // template and record; false when it would refuse them. `bytes`, when
    // given, receives the model's size in memory.
    bool prepare(const cv::Mat &temp, const CTemplateProperty &pro, size_t *bytes = nullptr);

    // Models built so far (a cached template is built once).
    size_t model_builds() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace orv
