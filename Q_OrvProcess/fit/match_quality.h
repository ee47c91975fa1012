#pragma once
// Why a match is weak, measured at its final pose: how much of the model
// the image shows, how closely its edges sit on the model's, and how much
// of what the image shows inside the instance the model does not explain.

#include "pose.h"
#include "model/shape_model.h"

#include <opencv2/core.hpp>

namespace orv {

struct MatchQuality
{
    double coverage = 0;  // share of the fit's model points with an image edge of their direction nearby
    double fit_error = 0; // RMS distance (image pixels) of those edges to the model
    double clutter = 0;   // share of the image edges inside the instance no template edge explains
};

// `image` is the level-0 picture, `cand` a refined candidate. A model
// point looks for an edge within kCoverReach pixels (times the scale)
// along its normal; an image edge counts for clutter when it reaches
// kClutterShare of the model's threshold, and is explained by a template
// edge of its direction within about a template pixel. Up to a few
// hundred of the fit's points and every third pixel each way are looked
// at: the shares come out within a per cent or so of all of them, for a
// fraction of a millisecond.
MatchQuality match_quality(const cv::Mat &image, const ShapeModel &model, const Candidate &cand);

constexpr float kCoverReach = 1.f;
constexpr float kClutterShare = 0.5f;

} // namespace orv
