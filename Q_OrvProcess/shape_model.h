#pragma once
// The model built from one template: edge points with their gradient
// directions at each pyramid level, plus sub-pixel edge points for the
// final least-squares fit.

#include <opencv2/core.hpp>

#include <vector>

namespace orv {

// One edge point: position relative to the template centre at its level,
// and the unit gradient direction there (pointing from dark to bright).
struct ModelPoint
{
    float x, y;
    float dx, dy;
};

struct LevelModel
{
    std::vector<ModelPoint> points;
    float radius = 0; // largest distance of a point from the centre
};

struct ShapeModel
{
    cv::Size size;                      // template size in pixels
    std::vector<LevelModel> levels;     // index 0 is full resolution
    std::vector<ModelPoint> refine;     // sub-pixel level-0 edge points
    cv::Point2f centroid{0, 0};         // grey-level centroid, relative to the centre
    float model_threshold = 0;          // grey levels per pixel
    float image_threshold = 0;          // grey levels per pixel

    int top_level() const { return int(levels.size()) - 1; }
};

// Builds the model of an 8-bit one-channel template. `grad_threshold` is the
// minimum edge magnitude in grey levels per pixel (0: chosen from the
// template's own gradients); `min_scale` bounds how far the pyramid may go
// so that the smallest searched instance still has enough points at the
// top. Returns false when the template holds too few edge points.
bool build_shape_model(const cv::Mat &temp, int grad_threshold, double min_scale, ShapeModel &out);

} // namespace orv
