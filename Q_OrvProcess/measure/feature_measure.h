#pragma once
// A positioning mode's point measured in the picture, at a found pose:
// each edge of the feature model is placed by the pose and refitted to
// the picture's own edge (edge_line.h), the two edges of an L corner keep
// the template's angle between them (keep_corner_angles), and the point
// follows from the refitted lines (feature_model.h). So the point is
// measured, not predicted from the pose: it does not move with where the
// template's rectangle was drawn, nor with a small error of the pose.
//
// False when an edge cannot be refitted (hidden, or out of the picture),
// when a refitted edge turns by more than 1.5 degrees from the posed one
// or shows along less than 30 % of its length, or when the measured point
// lies more than three pixels from the one the pose predicts: then another
// edge than the feature's was met, or too little of it to place the point.

#include "measure/feature_model.h"

#include <opencv2/core.hpp>

#include <vector>

namespace orv {

struct FeaturePlacement
{
    cv::Point2d centre;  // the template's centre in the picture
    double angle = 0;    // degrees; positive turns x towards y
    double scale = 1;
    bool inverted = false; // the instance shows the template's contrast inverted
};

struct MeasuredFeature
{
    cv::Point2d point;
    std::vector<EdgeLine> edges; // refitted, picture pixels; stretches where samples agreed
};

// `img` CV_8UC1, the picture the pose was found in.
bool measure_feature(const cv::Mat &img, const FeatureModel &model, const FeaturePlacement &at, MeasuredFeature &out);

} // namespace orv
