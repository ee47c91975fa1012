#include "shape_matcher.h"

#include "angles.h"
#include "fit/match_quality.h"
#include "fit/refinement.h"
#include "model/model_cache.h"
#include "pyramid/image_pyramid.h"
#include "pyramid/pyramid_levels.h"
#include "scan/between_level.h"
#include "scan/coarse_rows.h"
#include "scan/coarse_search.h"
#include "scan/partial_support.h"
#include "scan/response_maps.h"
#include "select/instances.h"
#include "track/tracking.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orv {

namespace {

// Top-level candidates kept, and how many survive each finer level, for one
// instance; more instances widen each stage.
constexpr size_t kCoarseCandidates = 48;
// Beyond those, the next candidates of the coarse scan ranked again by
// their partial support (scan/partial_support.h), and the best of them
// followed too: a part with a band hidden ranks far down the coarse list.
constexpr size_t kPartialPool = 200;
constexpr size_t kPartialCandidates = 24;
// A search region keeps kRegionMargin times its share of the coarse
// candidates (at most all of them, at least as many as tracking keeps): the
// clutter an instance competes with in the scan shrinks with the area
// searched, and so does the rank a true instance holds among the candidates.
// Its share alone would keep them about as well as the whole picture's
// search does, a few hidden parts fewer; twice keeps a few more.
constexpr double kRegionMargin = 2;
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

// A piece of the range whose middle scale (geometric) is at most this is
// scanned and tracked with the levels of the template shrunk by half: the
// template's own coarse levels hold edges such instances no longer show.
constexpr double kHalfModelScale = 0.5;

// Beyond an instance's own reach, the pixels of the deepest level a search
// window adds so that the pyramid's filters see at its edge what they see
// in the whole image.
constexpr int kWindowSlack = 2;

// The pixel the point rounds to lies in `region`; an empty region holds
// every point.
bool in_region(const cv::Rect &region, cv::Point2d at)
{
    return region.empty() || region.contains(cv::Point(cvFloor(at.x + 0.5), cvFloor(at.y + 0.5)));
}

cv::Point2d reported_point(const MatchResult &r, bool centroid)
{
    return centroid ? r.centroid : r.centre;
}

double radians(double deg)
{
    return deg * CV_PI / 180.0;
}

MatchResult to_result(const ShapeModel &model, const Candidate &c, const MatchQuality &quality)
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
    r.coverage = quality.coverage;
    r.fit_error = quality.fit_error;
    r.clutter = quality.clutter;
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

    // `area_share`: the region's share of the picture the host searches.
    SearchResult run(const cv::Mat &temp, const cv::Mat &img, const SearchParams &p, const Deadline &deadline,
                     double area_share = 1);
    bool models_for(const cv::Mat &temp, int grad_threshold, const cv::Mat &mask, double lo, double hi,
                    double pixels, std::vector<ScalePiece> &pieces,
                    std::vector<std::shared_ptr<const ShapeModel>> &models);
    void scan_piece(const PiecePlan &plan, const SearchParams &p, const TrackLimits &limits, size_t wanted,
                    double area_share, const Deadline &deadline, std::vector<Found> &out);
};

void ShapeMatcher::Impl::scan_piece(const PiecePlan &plan, const SearchParams &p, const TrackLimits &limits,
                                    size_t wanted, double area_share, const Deadline &deadline,
                                    std::vector<Found> &out)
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
    // With a region, only the positions whose instances may have their
    // point in it are scanned.
    const double level = double(1 << top) * plan.ratio;
    const double point_reach = p.centroid_point ? cv::norm(model.centroid) * limits.scale_max : 0.0;
    cv::Rect positions;
    if (!p.region.empty()) {
        const double slack = 2 + point_reach / level;
        positions = cv::Rect(cvFloor(p.region.x / level - slack), cvFloor(p.region.y / level - slack),
                             cvCeil(p.region.width / level + 2 * slack) + 1,
                             cvCeil(p.region.height / level + 2 * slack) + 1);
    }
    // A region's share of the candidates, and of the partially supported
    // ones (at most all of them).
    const auto region_share = [&](size_t all) {
        return std::min(all, size_t(std::ceil(double(all) * kRegionMargin * area_share)));
    };
    const size_t coarse_count = std::max({region_share(kCoarseCandidates), kTrackedCandidates, 4 * wanted});
    std::vector<Candidate> pool;
    std::vector<Candidate> cands = coarse_search(maps, plan.scan, plan.grid, kCoarseShare * float(p.min_score),
                                                 spacing, coarse_count, &deadline, positions, &pool,
                                                 region_share(kPartialPool));
    std::vector<Candidate> partial =
        partially_supported(maps, plan.scan, plan.grid, pool, region_share(kPartialCandidates));
    for (std::vector<Candidate> *list : {&cands, &partial}) {
        if (plan.ratio > 1)
            for (Candidate &c : *list) {
                const cv::Point2d at = from_between(cv::Point2d(c.pose.x, c.pose.y), plan.ratio);
                c.pose.x = at.x;
                c.pose.y = at.y;
            }
        // Candidates whose point cannot come to lie in the region are not
        // followed: outside it they would only crowd out those inside.
        if (!p.region.empty()) {
            const double slack = 2 * level + 2 + point_reach;
            const cv::Rect2d near(p.region.x - 0.5 - slack, p.region.y - 0.5 - slack, p.region.width + 2 * slack,
                                  p.region.height + 2 * slack);
            list->erase(std::remove_if(list->begin(), list->end(),
                                       [&](const Candidate &c) {
                                           const double top_level = double(1 << top);
                                           return !near.contains(
                                               cv::Point2d(c.pose.x * top_level, c.pose.y * top_level));
                                       }),
                        list->end());
        }
    }
    // The partially supported ones, many and mostly clutter, start from
    // the narrower window.
    const size_t narrow_from = cands.size();
    cands.insert(cands.end(), partial.begin(), partial.end());

    // The first level tracked is the scanned one itself when nothing lies
    // between them. Out of time, only the few best are followed on, to be
    // refined quickly.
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
        if (deadline.passed() && cands.size() > std::max(kFinalCandidates, wanted))
            cands.resize(std::max(kFinalCandidates, wanted));
        cands = track_level(gradients[size_t(l)], model.levels[size_t(l)], std::move(cands), same_level && l == first,
                            window, plan.angle_steps[size_t(l)], plan.scale_steps[size_t(l)], limits, floor,
                            keep_count, l == first ? narrow_from : SIZE_MAX);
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
bool ShapeMatcher::Impl::models_for(const cv::Mat &temp, int grad_threshold, const cv::Mat &mask, double lo,
                                    double hi, double pixels, std::vector<ScalePiece> &pieces,
                                    std::vector<std::shared_ptr<const ShapeModel>> &models)
{
    double side = std::min(temp.cols, temp.rows);
    for (;;) {
        pieces = scale_pieces(side, lo, hi, pixels);
        models.clear();
        for (const ScalePiece &piece : pieces) {
            const int halvings = std::sqrt(piece.lo * piece.hi) <= kHalfModelScale ? 1 : 0;
            models.push_back(cache.get(temp, grad_threshold, piece.model_levels(), mask, halvings));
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

SearchResult ShapeMatcher::Impl::run(const cv::Mat &temp, const cv::Mat &img, const SearchParams &p,
                                     const Deadline &deadline, double area_share)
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
    if (!models_for(temp, p.grad_threshold, p.mask, p.scale_min, scale_max, double(img.total()), pieces, models)) {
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
    for (const PiecePlan &plan : plans) {
        if (deadline.passed())
            break;
        scan_piece(plan, p, limits, wanted, area_share, deadline, finals);
    }
    result.timed_out = deadline.hit();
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
    std::vector<std::pair<const ShapeModel *, Candidate>> refined; // beside `found`
    const float contenders = finals[order.front()].cand.score - kRefineMargin;
    for (size_t k = 0; k < order.size(); ++k) {
        const Found &f = finals[order[k]];
        if (single && f.cand.score < contenders)
            break;
        // Out of time: the instances refined so far are the best ones.
        if (!found.empty() && deadline.passed())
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
        if (!instance) {
            result.best_score = std::max(result.best_score, double(std::min(c.score, close)));
            continue;
        }
        const MatchResult r = to_result(*f.model, c, MatchQuality());
        if (!in_region(p.region, reported_point(r, p.centroid_point)))
            continue;
        result.best_score = std::max(result.best_score, double(c.score));
        found.push_back(r);
        refined.push_back({f.model.get(), c});
    }
    result.matches = distinct_instances(found, temp.size(), wanted);
    // Only the instances reported are measured: each is one of those found,
    // the same to the bit.
    for (MatchResult &m : result.matches) {
        for (size_t i = 0; i < found.size(); ++i) {
            if (found[i].centre != m.centre || found[i].score != m.score)
                continue;
            const MatchQuality quality = match_quality(pyramid[0], *refined[i].first, refined[i].second);
            m.coverage = quality.coverage;
            m.fit_error = quality.fit_error;
            m.clutter = quality.clutter;
            break;
        }
    }
    result.timed_out = deadline.hit();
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

cv::Rect ShapeMatcher::search_window(cv::Size temp, cv::Size image, const SearchParams &params)
{
    const cv::Rect all(0, 0, image.width, image.height);
    if (params.region.empty())
        return all;
    const double fit = std::min(double(image.width) / temp.width, double(image.height) / temp.height);
    const double scale = std::min(params.scale_max, fit);
    // An instance whose point lies in the region lies wholly within its
    // reach of it; the centroid may lie that far again from the centre.
    const double reach = 0.5 * std::hypot(temp.width, temp.height) * scale;
    // The deepest level the scan may use; the window starts on its grid.
    int deepest = 0;
    for (const ScalePiece &piece : scale_pieces(std::min(temp.width, temp.height), params.scale_min,
                                                std::max(params.scale_min, scale), double(params.region.area())))
        deepest = std::max(deepest, piece.model_levels());
    const int align = 1 << deepest;
    const int margin = int(std::ceil(reach * (params.centroid_point ? 2 : 1))) + kWindowSlack * align;
    // Each side at least what the largest instance needs, as in the whole
    // image.
    auto side = [&](int start, int length, int total, int needed) {
        int lo = std::max(0, start - margin) / align * align;
        int hi = std::min(total, start + length + margin);
        needed = std::min(total, needed);
        if (hi - lo < needed) {
            hi = std::min(total, lo + needed);
            lo = std::max(0, hi - needed) / align * align;
        }
        return std::make_pair(lo, hi);
    };
    const auto xs = side(params.region.x, params.region.width, image.width, int(std::ceil(temp.width * scale)) + 1);
    const auto ys =
        side(params.region.y, params.region.height, image.height, int(std::ceil(temp.height * scale)) + 1);
    return cv::Rect(xs.first, ys.first, xs.second - xs.first, ys.second - ys.first) & all;
}

bool ShapeMatcher::prepare(const cv::Mat &temp, const SearchParams &params, cv::Size image, size_t *bytes)
{
    const cv::Mat t = temp.isSubmatrix() ? temp.clone() : temp;
    std::vector<ScalePiece> pieces;
    std::vector<std::shared_ptr<const ShapeModel>> all;
    const cv::Size window = search_window(t.size(), image, params).size();
    if (!d->models_for(t, params.grad_threshold, params.mask, params.scale_min, params.scale_max,
                       double(window.area()), pieces, all))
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
    const Deadline deadline(Deadline::Clock::now(), params.time_limit_ms);
    const cv::Mat t = temp.isSubmatrix() ? temp.clone() : temp;
    if (params.region.empty()) {
        const cv::Mat i = img.isSubmatrix() ? img.clone() : img;
        return d->run(t, i, params, deadline);
    }
    const cv::Rect window = search_window(t.size(), img.size(), params);
    SearchParams local = params;
    const cv::Rect inside = params.region & cv::Rect(0, 0, img.cols, img.rows);
    local.region = inside - window.tl();
    const double share = double(inside.area()) / double(img.total());
    SearchResult r = d->run(t, img.isSubmatrix() ? img(window).clone() : img(window), local, deadline, share);
    const cv::Point2d shift(window.x, window.y);
    for (MatchResult &m : r.matches) {
        m.centre += shift;
        m.centroid += shift;
    }
    return r;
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
