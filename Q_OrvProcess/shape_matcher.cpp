#include "shape_matcher.h"

#include "angles.h"
#include "fit/refinement.h"
#include "model/model_cache.h"
#include "pyramid/image_pyramid.h"
#include "pyramid/pyramid_levels.h"
#include "scan/between_level.h"
#include "scan/coarse_rows.h"
#include "scan/coarse_search.h"
#include "scan/response_maps.h"
#include "select/instances.h"
#include "track/tracking.h"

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
// The template's side sets the scan's depth while it is at most this many
// times the side of the object it shows.
constexpr double kFrameAllowance = 1.5;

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

// One piece of the scale range, planned: its model, the level scanned
// and the first one tracked, the steps at each level and the poses of the
// scan.
struct PiecePlan
{
    std::shared_ptr<const ShapeModel> model;
    ScalePiece piece;
    double ratio = 1; // the scanned image is this much coarser than `top`'s
    int top = 0;      // the deepest pyramid level tracked
    LevelModel scan;
    std::vector<double> angle_steps, scale_steps; // levels 0..top
    PoseGrid grid;
};

PiecePlan plan_piece(std::shared_ptr<const ShapeModel> model, const ScalePiece &piece, bool first,
                     const TrackLimits &limits)
{
    PiecePlan plan{std::move(model), piece, 1, 0, {}, {}, {}, {}};
    // A model whose edges faded before the deeper level is scanned on its
    // own top, as a narrow range would be.
    const int levels = plan.model->top_level();
    const bool between = piece.between() && levels == piece.model_levels();
    plan.ratio = between ? piece.ratio : 1;
    plan.top = between ? piece.top : levels;
    plan.scan = between ? between_model(plan.model->levels.back(), plan.ratio) : plan.model->levels.back();
    for (int l = 0; l <= plan.top; ++l) {
        const double r = plan.model->levels[size_t(l)].radius * piece.hi;
        plan.angle_steps.push_back(step_for_radius(r));
        plan.scale_steps.push_back(step_for_radius(r));
    }
    const double step = step_for_radius(plan.scan.radius * piece.hi);
    plan.grid.angles = angle_grid(limits.angle_min, limits.angle_max, step, limits.full_circle);
    plan.grid.scales = scale_grid(piece.lo, piece.hi, step);
    // Neighbouring pieces share a scale; the finer one scans it, where its
    // instances are larger.
    if (!first && plan.grid.scales.size() > 1)
        plan.grid.scales.erase(plan.grid.scales.begin());
    return plan;
}

} // namespace

struct ShapeMatcher::Impl
{
    ModelCache cache;
    std::vector<cv::Mat> pyramid;
    std::vector<UnitGradient> gradients;
    ResponseMaps maps;
    cv::Mat between;
    // The threshold each level's gradient tiles were computed with: the
    // pieces of one search share them.
    std::vector<float> gradient_threshold;

    SearchResult run(const cv::Mat &temp, const cv::Mat &img, const SearchParams &p);
    bool models_for(const cv::Mat &temp, int grad_threshold, double lo, double hi, double pixels,
                    std::vector<ScalePiece> &pieces, std::vector<std::shared_ptr<const ShapeModel>> &models);
    void scan_piece(const PiecePlan &plan, const SearchParams &p, const TrackLimits &limits, size_t wanted,
                    std::vector<Found> &out);
};

void ShapeMatcher::Impl::scan_piece(const PiecePlan &plan, const SearchParams &p, const TrackLimits &limits,
                                    size_t wanted, std::vector<Found> &out)
{
    const bool single = wanted == 1;
    const ShapeModel &model = *plan.model;
    const int top = plan.top;
    const cv::Mat *scanned = &pyramid[size_t(top)];
    if (plan.ratio > 1) {
        between_image(*scanned, plan.ratio, between);
        scanned = &between;
    }
    const int pad = int(std::ceil(plan.scan.radius * plan.piece.hi)) + 2;
    build_response_maps(*scanned, plan.scan.image_threshold, p.polarity, pad, kScanChunk, maps);
    const int spacing = std::max(2, int(plan.scan.radius * plan.piece.lo * 0.5));
    std::vector<Candidate> cands = coarse_search(maps, plan.scan, plan.grid, kCoarseShare * float(p.min_score),
                                                 spacing, std::max(kCoarseCandidates, 4 * wanted));
    if (plan.ratio > 1)
        for (Candidate &c : cands) {
            const cv::Point2d at = from_between(cv::Point2d(c.pose.x, c.pose.y), plan.ratio);
            c.pose.x = at.x;
            c.pose.y = at.y;
        }

    // The first level tracked is the scanned one itself when nothing lies
    // between them.
    const bool same_level = plan.ratio > 1 || top == 0;
    const int first = same_level ? top : top - 1;
    for (int l = first; l >= 0 && !cands.empty(); --l) {
        const float threshold = model.levels[size_t(l)].image_threshold;
        if (gradient_threshold[size_t(l)] != threshold) {
            gradients[size_t(l)].reset(pyramid[size_t(l)], threshold);
            gradient_threshold[size_t(l)] = threshold;
        }
        const float floor = float(p.min_score) * (l > 0 ? kUpperShare : kLevelZeroShare);
        // The coarse maxima may sit a pixel off, two once doubled onto the
        // finer level; tracked poses, and those of an image only sqrt(2)
        // coarser, are closer.
        const int window = l == first && plan.ratio == 1 ? 2 : 1;
        const size_t keep_count = l > 0 ? std::max(kTrackedCandidates, 2 * wanted)
                                        : std::max(kFinalCandidates, wanted + wanted / 2);
        cands = track_level(gradients[size_t(l)], model.levels[size_t(l)], std::move(cands), same_level && l == first,
                            window, plan.angle_steps[size_t(l)], plan.scale_steps[size_t(l)], limits, floor,
                            keep_count);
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

// The pieces of the range [lo, hi] and the model of each, false when the
// template has too few edges. Pieces are cut for the object the template
// shows: a wide plain frame around it must not make the scan go deeper than
// the object allows.
bool ShapeMatcher::Impl::models_for(const cv::Mat &temp, int grad_threshold, double lo, double hi, double pixels,
                                    std::vector<ScalePiece> &pieces,
                                    std::vector<std::shared_ptr<const ShapeModel>> &models)
{
    double side = std::min(temp.cols, temp.rows);
    for (;;) {
        pieces = scale_pieces(side, lo, hi, pixels);
        models.clear();
        for (const ScalePiece &piece : pieces) {
            models.push_back(cache.get(temp, grad_threshold, piece.model_levels()));
            if (!models.back())
                return false;
        }
        // Every model has the same level 0, so the same object side. Margins
        // of up to half the object's side, which many templates have, keep
        // the depth they always had; behind a wider frame the object alone
        // sets it.
        const double shown = models.front()->object_side;
        if (kFrameAllowance * shown >= side)
            return true;
        side = shown;
    }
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

    std::vector<ScalePiece> pieces;
    std::vector<std::shared_ptr<const ShapeModel>> models;
    if (!models_for(temp, p.grad_threshold, p.scale_min, scale_max, double(img.total()), pieces, models)) {
        result.outcome = SearchOutcome::too_few_edges;
        return result;
    }
    int deepest = 0;
    for (const std::shared_ptr<const ShapeModel> &model : models)
        deepest = std::max(deepest, model->top_level());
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
    gradient_threshold.assign(gradients.size(), -1.f);

    std::vector<PiecePlan> plans;
    double work = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        plans.push_back(plan_piece(models[i], pieces[i], i == 0, limits));
        const PiecePlan &plan = plans.back();
        const cv::Size level = pyramid[size_t(plan.top)].size();
        const cv::Size scanned = plan.ratio > 1 ? between_size(level, plan.ratio) : level;
        work += double(plan.grid.angles.size() * plan.grid.scales.size()) * double(scanned.area());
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

bool ShapeMatcher::prepare(const cv::Mat &temp, const SearchParams &params, cv::Size image, size_t *bytes)
{
    const cv::Mat t = temp.isSubmatrix() ? temp.clone() : temp;
    std::vector<ScalePiece> pieces;
    std::vector<std::shared_ptr<const ShapeModel>> all;
    if (!d->models_for(t, params.grad_threshold, params.scale_min, params.scale_max, double(image.area()), pieces,
                       all))
        return false;
    // Pieces may share a model.
    std::vector<std::shared_ptr<const ShapeModel>> models;
    for (std::shared_ptr<const ShapeModel> &model : all)
        if (std::find(models.begin(), models.end(), model) == models.end())
            models.push_back(std::move(model));
    if (bytes) {
        *bytes = 0;
        for (const std::shared_ptr<const ShapeModel> &model : models)
            *bytes += model_bytes(*model);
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
