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

// Points of a model's top level at most: it is scanned everywhere, and its
// coarse score sums at most 63 responses of 4 into one byte.
constexpr size_t kTopPoints = 63;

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
    // The template's thin edges down to the level-0 image threshold: each
    // one's unit direction at its pixel, (0, 0) elsewhere (CV_32FC2). What
    // an image edge inside an instance must meet to count as explained.
    cv::Mat edge_map;
    // With a don't-care mask: each template pixel's distance to the
    // nearest ignored one (CV_32F); empty without a mask.
    cv::Mat care_distance;
    // The smaller side of the box around the level-0 edges with the frame
    // they cannot reach, at most the template's: the pyramid depth follows
    // what the template shows, not a plain background around it.
    float object_side = 0;

    int top_level() const { return int(levels.size()) - 1; }
    // Distance of template pixel `p` (template coordinates, not centred) to
    // the nearest ignored pixel; very large without a mask.
    float care_at(cv::Point2f p) const;
};

// How far from an ignored template pixel the parts of a model must stay,
// in template pixels, so that nothing an image filter reads for them
// comes from the ignored area: a point of level l (its gradient, the
// pyramid below it, and where tracking may put it); a point of the final
// fit (the sub-pixel edge search along its normal and the edge it reads)
// (grey-level samples: kGreyKeepOut, model/grey_samples.h).
inline float level_keep_out(int level) { return 5.f * float(1 << level); }
constexpr float kRefineKeepOut = 6.f;

// Builds the model of an 8-bit one-channel template with levels 0..`levels`
// (pyramid/pyramid_levels.h chooses it). `grad_threshold` is the minimum edge
// magnitude in grey levels per pixel (0: chosen from the template's own
// gradients, above its noise). The template's own pyramid is used while
// its smaller side keeps kMinTopSide pixels; deeper levels, which only
// instances larger than the template reach, shrink the deepest one. A
// level with too few edge points ends the model below `levels`. `mask`
// (empty, or CV_8UC1 of the template's size, 0 = ignore) keeps every part
// of the model off the ignored pixels (the keep-outs above); the automatic
// threshold and the centroid leave them out too. Returns false when the
// template holds too few edge points, or with a mask too few for the final
// fit.
bool build_shape_model(const cv::Mat &temp, int grad_threshold, int levels, ShapeModel &out,
                       const cv::Mat &mask = cv::Mat());

// The edge threshold a template gets when none is asked for: 30 % of the
// 95th-percentile magnitude of `grad` (gradient_field of `temp`) over the
// pixels `mask` keeps (all when empty), raised above the template's own
// noise, 3..40.
float automatic_threshold(const cv::Mat &temp, const cv::Mat &grad, const cv::Mat &mask = cv::Mat());

// The depth of a template's own pyramid (at most kMaxLevel): a model built
// deeper than that, with all its levels there, is the model of that depth
// deepened.
int own_depth(cv::Size size);
// Adds levels to `model` up to `levels`, each the deepest one shrunk by 2,
// as build_shape_model does below the template's own pyramid.
void deepen_model(ShapeModel &model, int levels);

// Far smaller instances than the template lose its fine edges on the
// coarse levels, where the template's own pyramid still shows them: for
// instances at most 2^-`halvings` of its size, `model` (built from `temp`
// with `levels` levels) gets its levels above 0 from the template shrunk
// 2^`halvings` times, in the template's pixels. Level 0, the fit's points,
// the grey levels and everything else stay the template's own, so the
// final pose and score are measured as before. False, `model` unchanged,
// when the shrunk template keeps fewer levels or too few edges.
bool shrink_coarse_levels(const cv::Mat &temp, int grad_threshold, int halvings, const cv::Mat &mask,
                          ShapeModel &model);

// The model's size in memory.
size_t model_bytes(const ShapeModel &model);

} // namespace orv
