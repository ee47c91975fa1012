#include "shape_matcher.h"

#include "coarse_search.h"
#include "image_pyramid.h"
#include "model_cache.h"
#include "refinement.h"
#include "response_maps.h"
#include "search_params.h"
#include "tracking.h"

#include <orv_log.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace orv {

namespace {

// Top-level candidates kept, and how many survive each finer level.
constexpr size_t kCoarseCandidates = 48;
constexpr size_t kTrackedCandidates = 12;
constexpr size_t kFinalCandidates = 4;
// The coarse score runs below the exact one (quantised directions).
constexpr float kCoarseShare = 0.45f;
// Above level 0 the exact score is allowed to fall short a little.
constexpr float kUpperShare = 0.75f;
// Level 0 lets a candidate through a little below the minimum: the final
// score over all refinement points decides.
constexpr float kLevelZeroShare = 0.9f;
// Candidates far behind the best one on a level are not followed further.
constexpr float kBehindBest = 0.7f;

double step_for_radius(double radius)
{
    return std::clamp(1.0 / std::max(radius, 1.0), 0.002, 0.35);
}

} // namespace

struct ShapeMatcher::Impl
{
    ModelCache cache;
    std::vector<cv::Mat> pyramid;
    std::vector<UnitGradient> gradients;
    ResponseMaps maps;

    bool search(const cv::Mat &temp, const cv::Mat &img, const SearchParams &p, MatchResult &out);
};

bool ShapeMatcher::Impl::search(const cv::Mat &temp, const cv::Mat &img, const SearchParams &p, MatchResult &out)
{
    // Scales at which the template would outgrow the image are not searched.
    const double fit = std::min(double(img.cols) / temp.cols, double(img.rows) / temp.rows);
    const double scale_max = std::min(p.scale_max, fit);
    if (scale_max < p.scale_min)
        return false;

    const std::shared_ptr<const ShapeModel> model = cache.get(temp, p.grad_threshold, p.scale_min);
    if (!model)
        return false;
    const int top = model->top_level();
    build_pyramid(img, top, pyramid);
    if (gradients.size() < size_t(top) + 1)
        gradients.resize(size_t(top) + 1);

    TrackLimits limits{p.angle_min, p.angle_max, p.full_circle, p.scale_min, scale_max, p.polarity};
    std::vector<double> angle_steps(size_t(top) + 1), scale_steps(size_t(top) + 1);
    for (int l = 0; l <= top; ++l) {
        const double r = model->levels[size_t(l)].radius * scale_max;
        angle_steps[size_t(l)] = step_for_radius(r);
        scale_steps[size_t(l)] = step_for_radius(r);
    }

    const LevelModel &top_model = model->levels[size_t(top)];
    PoseGrid grid;
    grid.angles = angle_grid(p.angle_min, p.angle_max, angle_steps[size_t(top)], p.full_circle);
    grid.scales = scale_grid(p.scale_min, scale_max, scale_steps[size_t(top)]);
    const int pad = int(std::ceil(top_model.radius * scale_max)) + 2;
    build_response_maps(pyramid[size_t(top)], model->image_threshold, p.polarity, pad, 64, maps);
    const int spacing = std::max(2, int(top_model.radius * p.scale_min * 0.5));
    std::vector<Candidate> cands = coarse_search(maps, top_model, grid, kCoarseShare * float(p.min_score), spacing,
                                                 kCoarseCandidates);

    for (int l = top == 0 ? 0 : top - 1; l >= 0 && !cands.empty(); --l) {
        gradients[size_t(l)].reset(pyramid[size_t(l)], model->image_threshold);
        const float floor = float(p.min_score) * (l > 0 ? kUpperShare : kLevelZeroShare);
        // The coarse maxima may sit a pixel off; tracked poses are closer.
        const int window = l == top - 1 || top == 0 ? 2 : 1;
        cands = track_level(gradients[size_t(l)], model->levels[size_t(l)], std::move(cands), top == 0,
                            window, angle_steps[size_t(l)], scale_steps[size_t(l)], limits, floor,
                            l > 0 ? kTrackedCandidates : kFinalCandidates);
        if (!cands.empty()) {
            const float keep = kBehindBest * cands.front().score;
            cands.erase(std::remove_if(cands.begin(), cands.end(), [keep](const Candidate &c) { return c.score < keep; }),
                        cands.end());
        }
    }
    if (cands.empty())
        return false;

    Candidate best = cands.front();
    refine_pose(pyramid[0], gradients[0], *model, best, angle_steps[0], scale_steps[0], limits);
    best.score = verify_score(gradients[0], *model, best);
    if (best.score < p.min_score)
        return false;

    const double c = std::cos(best.pose.angle), s = std::sin(best.pose.angle);
    MatchResult r;
    r.centre = cv::Point2d(best.pose.x, best.pose.y);
    r.point = r.centre;
    if (p.cen_type == cen_quality) {
        const cv::Point2d g(model->centroid.x, model->centroid.y);
        r.point = r.centre + best.pose.scale * cv::Point2d(c * g.x - s * g.y, s * g.x + c * g.y);
    }
    double deg = best.pose.angle * 180.0 / CV_PI;
    deg = std::fmod(deg, 360.0);
    if (deg > 180)
        deg -= 360;
    if (deg <= -180)
        deg += 360;
    r.angle = deg;
    r.scale = best.pose.scale;
    r.score = best.score;
    r.inverted = best.sign < 0;
    out = r;
    return true;
}

ShapeMatcher::ShapeMatcher() : d(std::make_unique<Impl>()) {}

ShapeMatcher::~ShapeMatcher() = default;

size_t ShapeMatcher::model_builds() const
{
    return d->cache.builds();
}

bool ShapeMatcher::prepare(const cv::Mat &temp, const CTemplateProperty &pro, size_t *bytes)
{
    SearchParams params;
    if (temp.empty() || temp.type() != CV_8UC1 || temp.dims != 2 || temp.cols < 3 || temp.rows < 3
        || !search_params_from_record(pro, params))
        return false;
    try {
        const cv::Mat t = temp.isSubmatrix() ? temp.clone() : temp;
        const std::shared_ptr<const ShapeModel> model = d->cache.get(t, params.grad_threshold, params.scale_min);
        if (!model)
            return false;
        if (bytes) {
            size_t total = sizeof(ShapeModel) + model->refine.size() * sizeof(ModelPoint);
            for (const LevelModel &l : model->levels)
                total += sizeof(LevelModel) + l.points.size() * sizeof(ModelPoint);
            *bytes = total;
        }
        return true;
    } catch (const std::exception &e) {
        qCDebug(orv_log_engine).noquote() << QStringLiteral("q_image_position model fail: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

bool ShapeMatcher::find(const cv::Mat &temp, const cv::Mat &img, const CTemplateProperty &pro, MatchResult &out)
{
    if (temp.empty() || img.empty() || temp.type() != CV_8UC1 || img.type() != CV_8UC1 || temp.dims != 2
        || img.dims != 2 || temp.cols > img.cols || temp.rows > img.rows || temp.cols < 3 || temp.rows < 3)
        return false;
    SearchParams params;
    if (!search_params_from_record(pro, params))
        return false;
    try {
        // A view into a larger picture is searched as the picture it shows:
        // filters must not read the pixels around it.
        const cv::Mat t = temp.isSubmatrix() ? temp.clone() : temp;
        const cv::Mat i = img.isSubmatrix() ? img.clone() : img;
        return d->search(t, i, params, out);
    } catch (const std::exception &e) {
        // cv::Exception and std::bad_alloc alike: the search just fails.
        qCDebug(orv_log_engine).noquote() << QStringLiteral("q_image_position fail: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace orv
