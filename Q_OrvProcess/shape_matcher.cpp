#include "shape_matcher.h"

#include "angles.h"
#include "coarse_rows.h"
#include "coarse_search.h"
#include "image_pyramid.h"
#include "instances.h"
#include "model_cache.h"
#include "pyramid_levels.h"
#include "refinement.h"
#include "response_maps.h"
#include "tracking.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Top-level candidates kept, and how many survive each finer level, for one
// instance; more instances widen each stage.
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
// When one instance is asked for, candidates far behind the best one on a
// level are not followed further.
constexpr float kBehindBest = 0.7f;
// Tracked scores within this of the best may still win after the fit.
constexpr float kRefineMargin = 0.1f;

double step_for_radius(double radius)
{
    return std::clamp(1.0 / std::max(radius, 1.0), 0.002, 0.35);
}

double radians(double deg)
{
    return deg * CV_PI / 180.0;
}

MatchResult to_result(const ShapeModel &model, const Candidate &c)
{
    const double cs = std::cos(c.pose.angle), sn = std::sin(c.pose.angle);
    const cv::Point2d g(model.centroid.x, model.centroid.y);
    MatchResult r;
    r.centre = cv::Point2d(c.pose.x, c.pose.y);
    r.centroid = r.centre + c.pose.scale * cv::Point2d(cs * g.x - sn * g.y, sn * g.x + cs * g.y);
    r.angle = wrap_degrees(c.pose.angle * 180.0 / CV_PI);
    r.scale = c.pose.scale;
    r.score = c.score;
    r.inverted = c.sign < 0;
    return r;
}

// A candidate that reached level 0 in one piece of the scale range, with
// the model and the level-0 steps that found it.
struct Found
{
    std::shared_ptr<const ShapeModel> model;
    Candidate cand;
    double angle_step, scale_step;
};

// One piece of the scale range, planned: its model, the steps at each
// level and the poses of the top-level scan.
struct PiecePlan
{
    std::shared_ptr<const ShapeModel> model;
    ScalePiece piece;
    std::vector<double> angle_steps, scale_steps;
    PoseGrid grid;
};

PiecePlan plan_piece(std::shared_ptr<const ShapeModel> model, const ScalePiece &piece, const TrackLimits &limits)
{
    PiecePlan plan{std::move(model), piece, {}, {}, {}};
    const int top = plan.model->top_level();
    for (int l = 0; l <= top; ++l) {
        const double r = plan.model->levels[size_t(l)].radius * piece.hi;
        plan.angle_steps.push_back(step_for_radius(r));
        plan.scale_steps.push_back(step_for_radius(r));
    }
    plan.grid.angles = angle_grid(limits.angle_min, limits.angle_max, plan.angle_steps.back(), limits.full_circle);
    plan.grid.scales = scale_grid(piece.lo, piece.hi, plan.scale_steps.back());
    return plan;
}

} // namespace

struct ShapeMatcher::Impl
{
    ModelCache cache;
    std::vector<cv::Mat> pyramid;
    std::vector<UnitGradient> gradients;
    ResponseMaps maps;

    SearchResult run(const cv::Mat &temp, const cv::Mat &img, const SearchParams &p);
    void scan_piece(const PiecePlan &plan, const SearchParams &p, const TrackLimits &limits, size_t wanted,
                    std::vector<Found> &out);
};

void ShapeMatcher::Impl::scan_piece(const PiecePlan &plan, const SearchParams &p, const TrackLimits &limits,
                                    size_t wanted, std::vector<Found> &out)
{
    const bool single = wanted == 1;
    const ShapeModel &model = *plan.model;
    const int top = model.top_level();
    const LevelModel &top_model = model.levels[size_t(top)];
    const int pad = int(std::ceil(top_model.radius * plan.piece.hi)) + 2;
    build_response_maps(pyramid[size_t(top)], top_model.image_threshold, p.polarity, pad, kScanChunk, maps);
    const int spacing = std::max(2, int(top_model.radius * plan.piece.lo * 0.5));
    std::vector<Candidate> cands = coarse_search(maps, top_model, plan.grid, kCoarseShare * float(p.min_score),
                                                 spacing, std::max(kCoarseCandidates, 4 * wanted));

    for (int l = top == 0 ? 0 : top - 1; l >= 0 && !cands.empty(); --l) {
        gradients[size_t(l)].reset(pyramid[size_t(l)], model.levels[size_t(l)].image_threshold);
        const float floor = float(p.min_score) * (l > 0 ? kUpperShare : kLevelZeroShare);
        // The coarse maxima may sit a pixel off; tracked poses are closer.
        const int window = l == top - 1 || top == 0 ? 2 : 1;
        const size_t keep_count = l > 0 ? std::max(kTrackedCandidates, 2 * wanted)
                                        : std::max(kFinalCandidates, wanted + wanted / 2);
        cands = track_level(gradients[size_t(l)], model.levels[size_t(l)], std::move(cands), top == 0, window,
                            plan.angle_steps[size_t(l)], plan.scale_steps[size_t(l)], limits, floor, keep_count);
        if (!cands.empty() && single) {
            const float keep = kBehindBest * cands.front().score;
            cands.erase(std::remove_if(cands.begin(), cands.end(),
                                       [keep](const Candidate &c) { return c.score < keep; }),
                        cands.end());
        }
    }
    for (const Candidate &c : cands)
        out.push_back({plan.model, c, plan.angle_steps[0], plan.scale_steps[0]});
}

SearchResult ShapeMatcher::Impl::run(const cv::Mat &temp, const cv::Mat &img, const SearchParams &p)
{
    SearchResult result;
    // Scales at which the template would outgrow the image are not searched.
    const double fit = std::min(double(img.cols) / temp.cols, double(img.rows) / temp.rows);
    const double scale_max = std::min(p.scale_max, fit);
    if (scale_max < p.scale_min) {
        result.outcome = SearchOutcome::too_large;
        return result;
    }

    const std::vector<ScalePiece> pieces = scale_pieces(std::min(temp.cols, temp.rows), p.scale_min, scale_max);
    std::vector<std::shared_ptr<const ShapeModel>> models;
    int deepest = 0;
    for (const ScalePiece &piece : pieces) {
        models.push_back(cache.get(temp, p.grad_threshold, piece.top));
        if (!models.back()) {
            result.outcome = SearchOutcome::too_few_edges;
            return result;
        }
        deepest = std::max(deepest, models.back()->top_level());
    }
    result.outcome = SearchOutcome::below_min_score;

    const bool full_circle = p.angle_max - p.angle_min >= 360;
    const double angle_min = full_circle ? -CV_PI : radians(p.angle_min);
    const double angle_max = full_circle ? CV_PI : radians(p.angle_max);
    const size_t wanted = size_t(std::max(1, p.max_count));
    const bool single = wanted == 1;
    // Tracking may cross from one piece into the next.
    const TrackLimits limits{angle_min, angle_max, full_circle, p.scale_min, scale_max, p.polarity};

    build_pyramid(img, deepest, pyramid);
    if (gradients.size() < size_t(deepest) + 1)
        gradients.resize(size_t(deepest) + 1);

    std::vector<PiecePlan> plans;
    double work = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        plans.push_back(plan_piece(models[i], pieces[i], limits));
        const cv::Mat &level = pyramid[size_t(models[i]->top_level())];
        work += double(plans.back().grid.angles.size() * plans.back().grid.scales.size()) * double(level.total());
    }
    result.scan_work = work;
    if (work > kMaxScanWork) {
        result.outcome = SearchOutcome::too_wide;
        return result;
    }

    // Pieces in turn; level 0 of every model is the same, so the candidates
    // of all pieces compete in one list.
    std::vector<Found> finals;
    for (const PiecePlan &plan : plans)
        scan_piece(plan, p, limits, wanted, finals);
    if (finals.empty())
        return result;
    std::vector<size_t> order(finals.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return finals[a].cand.score > finals[b].cand.score; });

    // One instance: the strongest candidate is refined, and those close
    // behind it, since before the fit a look-alike may lead the true pose
    // by a little; several: every survivor is a possible instance.
    std::vector<MatchResult> found;
    const float contenders = finals[order.front()].cand.score - kRefineMargin;
    for (size_t k = 0; k < order.size(); ++k) {
        const Found &f = finals[order[k]];
        if (single && f.cand.score < contenders)
            break;
        Candidate c = f.cand;
        refine_pose(pyramid[0], gradients[0], *f.model, c, f.angle_step, f.scale_step, limits);
        float close = 0;
        c.score = verify_score(gradients[0], *f.model, c, &close);
        // A look-alike in clutter makes its score up from many loosely
        // aligned points; an instance, even partly hidden or noisy, has at
        // least that share of its points closely aligned.
        const bool instance = c.score >= p.min_score && close >= p.min_score;
        // One turned down reports what decided it, so a search that found
        // nothing never reports a best score above the minimum.
        result.best_score = std::max(result.best_score, double(instance ? c.score : std::min(c.score, close)));
        if (instance)
            found.push_back(to_result(*f.model, c));
    }
    result.matches = distinct_instances(std::move(found), temp.size(), wanted);
    if (!result.matches.empty())
        result.outcome = SearchOutcome::found;
    return result;
}

ShapeMatcher::ShapeMatcher() : d(std::make_unique<Impl>()) {}

ShapeMatcher::~ShapeMatcher() = default;

size_t ShapeMatcher::model_builds() const
{
    return d->cache.builds();
}

bool ShapeMatcher::prepare(const cv::Mat &temp, const SearchParams &params, size_t *bytes)
{
    const cv::Mat t = temp.isSubmatrix() ? temp.clone() : temp;
    std::shared_ptr<const ShapeModel> model;
    for (const ScalePiece &piece : scale_pieces(std::min(t.cols, t.rows), params.scale_min, params.scale_max)) {
        model = d->cache.get(t, params.grad_threshold, piece.top);
        if (!model)
            return false;
    }
    if (bytes) {
        size_t total = sizeof(ShapeModel) + model->refine.size() * sizeof(ModelPoint);
        for (const LevelModel &l : model->levels)
            total += sizeof(LevelModel) + l.points.size() * sizeof(ModelPoint);
        total += model->grey.samples.size() * sizeof(GreySamples::Sample) + model->pixels.total();
        *bytes = total;
    }
    return true;
}

SearchResult ShapeMatcher::search(const cv::Mat &temp, const cv::Mat &img, const SearchParams &params)
{
    // A view into a larger picture is searched as the picture it shows:
    // filters must not read the pixels around it.
    const cv::Mat t = temp.isSubmatrix() ? temp.clone() : temp;
    const cv::Mat i = img.isSubmatrix() ? img.clone() : img;
    return d->run(t, i, params);
}

bool ShapeMatcher::find(const cv::Mat &temp, const cv::Mat &img, const SearchParams &params, MatchResult &best)
{
    SearchResult r = search(temp, img, params);
    if (r.matches.empty())
        return false;
    best = r.matches.front();
    return true;
}

} // namespace orv
