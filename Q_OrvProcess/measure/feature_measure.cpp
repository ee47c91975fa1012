#include "measure/feature_measure.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// How far the picture's edge may lie from the posed one, pixels.
constexpr double kReach = 2.0;
// Left out at each end of a stretch, where a corner or a crossing edge
// spoils the profile, pixels.
constexpr double kTrim = 1.5;
constexpr double kMaxPredictionError = 3.0;
// A refitted edge turned further than this from where the pose put it
// (sine), or showing along less than this share of its length (and not
// less than kMinShown pixels), is not the feature's edge, or too little of
// it to place the point.
constexpr double kMaxTurn = 0.026; // 1.5 degrees
constexpr double kMinShownShare = 0.3;
constexpr double kMinShown = 6.0;

bool believable(const EdgeLine &guess, const EdgeLine &fitted)
{
    const double turn = std::abs(guess.line.dir.x * fitted.line.dir.y - guess.line.dir.y * fitted.line.dir.x);
    const double shown = fitted.to() - fitted.from();
    return turn <= kMaxTurn && shown >= std::max(kMinShown, kMinShownShare * (guess.to() - guess.from()));
}

EdgeLine placed(const EdgeLine &e, const FeaturePlacement &at)
{
    const double a = at.angle * CV_PI / 180.0, c = std::cos(a), s = std::sin(a);
    auto turn = [&](const cv::Point2d &v) { return cv::Point2d(c * v.x - s * v.y, s * v.x + c * v.y); };
    EdgeLine out = e;
    out.line.point = at.centre + at.scale * turn(e.line.point);
    out.line.dir = turn(e.line.dir);
    for (EdgeRun &r : out.runs) {
        r.from *= at.scale;
        r.to *= at.scale;
    }
    out.polarity = at.inverted ? -e.polarity : e.polarity;
    return out;
}

} // namespace

bool measure_feature(const cv::Mat &img, const FeatureModel &model, const FeaturePlacement &at, MeasuredFeature &out)
{
    std::vector<StraightLine> predicted, measured;
    std::vector<double> weights;
    std::vector<EdgeLine> edges;
    for (const EdgeLine &e : model.edges) {
        const EdgeLine guess = placed(e, at);
        EdgeLine fitted;
        if (!measure_line(img, guess, kReach, kTrim, std::max(6.0, 0.3 * e.contrast), fitted)
            || !believable(guess, fitted))
            return false;
        predicted.push_back(guess.line);
        measured.push_back(fitted.line);
        // A fitted direction's variance falls with the cube of the length
        // its samples spread over.
        weights.push_back(std::pow(fitted.to() - fitted.from(), 3));
        edges.push_back(std::move(fitted));
    }
    keep_corner_angles(model, measured, weights);
    cv::Point2d expected, point;
    if (!feature_point(model, predicted, expected) || !feature_point(model, measured, point)
        || cv::norm(point - expected) > kMaxPredictionError)
        return false;
    out.point = point;
    out.edges = std::move(edges);
    return true;
}

} // namespace orv
