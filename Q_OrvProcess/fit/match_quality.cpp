#include "fit/match_quality.h"

#include "fit/refinement.h"
#include "model/edge_memo.h"
#include "model/edge_points.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Cosine of the largest angle between two directions of one edge, as the
// fit's edge search allows.
constexpr float kSameDirection = 0.82f;
// The template's cut border: in the image other pixels surround the object
// there, and the template's own edges within reach of its border (the
// gradient's pixel and the two an edge is compared with) read replicated
// pixels.
constexpr int kCutBorder = 4;
constexpr size_t kQualityPoints = 300;
constexpr int kClutterStep = 3;

bool explained(const cv::Mat &edge_map, cv::Point2f at, cv::Point2f dir, int sign)
{
    const int cx = cvRound(at.x), cy = cvRound(at.y);
    for (int y = std::max(0, cy - 1); y <= std::min(edge_map.rows - 1, cy + 1); ++y) {
        const cv::Vec2f *row = edge_map.ptr<cv::Vec2f>(y);
        for (int x = std::max(0, cx - 1); x <= std::min(edge_map.cols - 1, cx + 1); ++x)
            if (float(sign) * (row[x][0] * dir.x + row[x][1] * dir.y) >= kSameDirection)
                return true;
    }
    return false;
}

} // namespace

MatchQuality match_quality(const cv::Mat &image, const ShapeModel &model, const Candidate &cand)
{
    MatchQuality q;
    const Pose &pose = cand.pose;
    const double c = std::cos(pose.angle), s = std::sin(pose.angle);
    const double half_diagonal = 0.5 * std::hypot(model.size.width, model.size.height);
    const int reach = int(std::ceil(half_diagonal * pose.scale)) + 4;
    const cv::Rect roi = cv::Rect(int(pose.x) - reach, int(pose.y) - reach, 2 * reach + 1, 2 * reach + 1)
                         & cv::Rect(0, 0, image.cols, image.rows);
    if (roi.width < 3 || roi.height < 3 || model.refine.empty())
        return q;
    const cv::Mat grad = fit_gradient(image, roi, pose.scale);
    // Distances and thresholds in template pixels, as the fit measures them.
    const float unit = float(std::max(1.0, pose.scale));

    const EdgeMemo weak(grad, model.levels[0].image_threshold / unit);
    // At most kQualityPoints of the fit's points, evenly through its list,
    // and every kClutterStep-th pixel each way: shares to a per cent or so,
    // at a small part of the search's own time for a large template.
    const size_t step = (model.refine.size() + kQualityPoints - 1) / kQualityPoints;
    size_t covered = 0, tried = 0;
    double squares = 0;
    for (size_t i = 0; i < model.refine.size(); i += step) {
        const ModelPoint &p = model.refine[i];
        ++tried;
        const cv::Point2f at(float(pose.scale * (c * p.x - s * p.y) + pose.x - roi.x),
                             float(pose.scale * (s * p.x + c * p.y) + pose.y - roi.y));
        const cv::Point2f normal(float(c * p.dx - s * p.dy), float(s * p.dx + c * p.dy));
        EdgePixel e;
        float offset = 0;
        if (!nearest_edge(weak, at, normal, float(cand.sign), kCoverReach * unit, e, offset))
            continue;
        ++covered;
        squares += double(offset) * offset;
    }
    q.coverage = double(covered) / double(tried);
    q.fit_error = covered ? std::sqrt(squares / double(covered)) : 0.0;

    // Image edges inside the posed template, taken back into template
    // coordinates and matched against the template's own. Most pixels are
    // no edge: their gradient alone rules them out.
    const float strong = kClutterShare * model.model_threshold / unit;
    const float strong2 = strong * strong;
    const cv::Point2f centre((model.size.width - 1) * 0.5f, (model.size.height - 1) * 0.5f);
    const float lo_x = kCutBorder, hi_x = float(model.size.width - 1 - kCutBorder);
    const float lo_y = kCutBorder, hi_y = float(model.size.height - 1 - kCutBorder);
    size_t edges = 0, unexplained = 0;
    EdgePixel scratch;
    for (int y = 0; y < roi.height; y += kClutterStep) {
        const float *g = grad.ptr<float>(y);
        for (int x = 0; x < roi.width; x += kClutterStep) {
            if (g[2 * x] * g[2 * x] + g[2 * x + 1] * g[2 * x + 1] < strong2)
                continue;
            const double dx = x + roi.x - pose.x, dy = y + roi.y - pose.y;
            const cv::Point2f at(float((c * dx + s * dy) / pose.scale) + centre.x,
                                 float((-s * dx + c * dy) / pose.scale) + centre.y);
            if (at.x < lo_x || at.x > hi_x || at.y < lo_y || at.y > hi_y || model.care_at(at) <= kCutBorder)
                continue;
            const EdgePixel *e = weak.at(cv::Point(x, y), scratch);
            if (!e || e->magnitude < strong)
                continue;
            ++edges;
            const cv::Point2f dir(float(c * e->dir.x + s * e->dir.y), float(-s * e->dir.x + c * e->dir.y));
            unexplained += !explained(model.edge_map, at, dir, cand.sign);
        }
    }
    q.clutter = edges ? double(unexplained) / double(edges) : 0.0;
    return q;
}

} // namespace orv
