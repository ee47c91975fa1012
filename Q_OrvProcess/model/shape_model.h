#pragma once
// The model built from one template: edge points with their gradient
// directions at each pyramid level, plus sub-pixel edge points for the
// final least-squares fit, and grey-level samples for the fit that
// follows it.

#include "model/grey_samples.h"
#include "pyramid/pyramid_levels.h"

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
    // Image pixels weaker than this (grey levels per pixel) count as no
    // edge at this level; it falls where the model's own threshold had to.
    float image_threshold = 0;
};

struct ShapeModel
{
    cv::Size size;                      // template size in pixels
    std::vector<LevelModel> levels;     // index 0 is full resolution
    std::vector<ModelPoint> refine;     // sub-pixel level-0 edge points
    GreySamples grey;                   // for instances near the template's size
    cv::Mat pixels;                     // the template, for instances smaller than that
    cv::Point2f centroid{0, 0};         // grey-level centroid, relative to the centre
    float model_threshold = 0;          // grey levels per pixel, level 0
    // The smaller side of the box around the level-0 edges with the frame
    // they cannot reach, at most the template's: the pyramid depth follows
    // what the template shows, not a plain background around it.
    float object_side = 0;

    int top_level() const { return int(levels.size()) - 1; }
};

// Builds the model of an 8-bit one-channel template with levels 0..`levels`
// (pyramid/pyramid_levels.h chooses it). `grad_threshold` is the minimum edge
// magnitude in grey levels per pixel (0: chosen from the template's own
// gradients, above its noise). The template's own pyramid is used while
// its smaller side keeps kMinTopSide pixels; deeper levels, which only
// instances larger than the template reach, shrink the deepest one. A
// level with too few edge points ends the model below `levels`. Returns
// false when the template holds too few edge points.
bool build_shape_model(const cv::Mat &temp, int grad_threshold, int levels, ShapeModel &out);

// The depth of a template's own pyramid (at most kMaxLevel): a model built
// deeper than that, with all its levels there, is the model of that depth
// deepened.
int own_depth(cv::Size size);
// Adds levels to `model` up to `levels`, each the deepest one shrunk by 2,
// as build_shape_model does below the template's own pyramid.
void deepen_model(ShapeModel &model, int levels);

// The model's size in memory.
size_t model_bytes(const ShapeModel &model);

} // namespace orv
