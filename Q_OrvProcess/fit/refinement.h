#pragma once
// Sub-pixel pose of the best level-0 candidate: a parabola through the
// scores either side in position, angle and scale, then a least-squares fit
// of the similarity transform against sub-pixel image edges found along
// the model's normals.

#include "model/shape_model.h"
#include "pose.h"
#include "pyramid/image_pyramid.h"
#include "track/tracking.h"

namespace orv {

// Refines `cand` (a level-0 candidate at whole pixels) in place. `gradient`
// is the level-0 unit gradient field; `image` the level-0 picture. The pose
// ends within `limits`' angles (unless a full turn) and scales: where the
// fits would leave them, the angle or scale is held at the bound and the
// rest fitted with it there.
void refine_pose(const cv::Mat &image, UnitGradient &gradient, const ShapeModel &model, Candidate &cand,
                 double angle_step, double scale_step, const TrackLimits &limits);

// The score of `cand` at its sub-pixel pose over all the refinement points:
// several times more points than the tracked score, so a chance alignment
// in clutter scores lower and the decision is steadier. Points beyond the
// picture's border count as score_at counts them. `close`, when given,
// receives the share of those points whose image direction agrees with the
// model's to within kCloseAgreement.
float verify_score(UnitGradient &gradient, const ShapeModel &model, const Candidate &cand, float *close = nullptr);

// The image gradient around `roi` as the model's edges were measured: an
// instance `scale` times larger shows detail finer than a template pixel
// (a thin line's two sides, a sharp corner) whose edges lie elsewhere at
// the image's own resolution, so it is smoothed by what a template pixel
// adds beyond an image pixel. CV_32FC2, roi's size.
cv::Mat fit_gradient(const cv::Mat &image, const cv::Rect &roi, double scale);

// Cosine of about 25 degrees, a little more than a direction bin of the
// coarse scan spans.
constexpr float kCloseAgreement = 0.9f;

} // namespace orv
