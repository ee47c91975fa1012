/*
 * Searches a picture for instances of a template and tells where they are and how the search
 * ended. Both matching calls go through Impl::run: the input becomes a checked request, its memory
 * need is held against a limit, the feature model is fetched if the mode measures one, the matcher
 * searches, and its results are converted and measured. The matcher, the feature cache and the
 * report live in Impl from call to call. Each run starts the report anew, so q_last_report speaks
 * of the latest search only; q_has_feature and q_search_cost leave it alone. Standard exceptions
 * from the feature lookup and the search end as false with a log line.
 */
#include "q_orvprocess.h"

#include "api/search_cost.h"
#include "api/search_request.h"
#include "api/self_test.h"
#include "measure/feature_cache.h"
#include "measure/feature_measure.h"
#include "shape_matcher.h"

#include <orv_log.h>

#include <cmath>
#include <exception>

namespace {

constexpr double kMegabyte = 1024.0 * 1024;

// Turns the matcher's outcome into the status the host sees. too_wide becomes refused, the same
// status as a search over the memory limit; the report's refusal text tells the two apart. A value
// outside the enum also ends as refused.
OrvSearchStatus status_of(orv::SearchOutcome outcome)
{
    switch (outcome) {
    case orv::SearchOutcome::found: return OrvSearchStatus::found;
    case orv::SearchOutcome::below_min_score: return OrvSearchStatus::below_min_score;
    case orv::SearchOutcome::too_large: return OrvSearchStatus::template_too_large;
    case orv::SearchOutcome::too_few_edges: return OrvSearchStatus::too_few_edges;
    case orv::SearchOutcome::too_wide: return OrvSearchStatus::refused;
    }
    return OrvSearchStatus::refused;
}

// Relies on the measured modes standing next to each other in the enum, from cen_double_l to
// cen_intersection. A mode inserted between them counts as measured and also needs its case in
// feature_kind, or it is taken for single_l.
bool measured_mode(int cen_type)
{
    return cen_type >= cen_double_l && cen_type <= cen_intersection;
}

orv::FeatureKind feature_kind(int cen_type)
{
    switch (cen_type) {
    case cen_double_l: return orv::FeatureKind::double_l;
    case cen_h_point: return orv::FeatureKind::h_point;
    case cen_intersection: return orv::FeatureKind::crossing;
    // Both callers ask measured_mode first, so modes without a feature do not get here.
    default: return orv::FeatureKind::single_l;
    }
}

// The feature measured in the image at the match's pose: its point and
// lines into `m`; false when it cannot be measured there.
bool measure_point(const cv::Mat &img, const orv::FeatureModel &model, const orv::MatchResult &r, OrvMatch &m)
{
    orv::MeasuredFeature f;
    // On failure `m` is still as to_match left it; the caller then drops the match.
    if (!orv::measure_feature(img, model, {r.centre, r.angle, r.scale, r.inverted}, f))
        return false;
    // Replaces the centre that to_match put there, so in a measured mode the reported point is the
    // feature's, not the template's.
    m.point = cv::Point2f(float(f.point.x), float(f.point.y));
    for (const orv::EdgeLine &e : f.edges) {
        const cv::Point2d a = e.line.at(e.from()), b = e.line.at(e.to());
        m.lines.push_back({cv::Point2f(float(a.x), float(a.y)), cv::Point2f(float(b.x), float(b.y))});
    }
    return true;
}

OrvMatch to_match(const orv::MatchResult &r, bool centroid)
{
    OrvMatch m;
    m.centre = cv::Point2f(float(r.centre.x), float(r.centre.y));
    // The centroid serves cen_quality. In the measured modes this value is provisional, as
    // measure_point overwrites it.
    m.point = centroid ? cv::Point2f(float(r.centroid.x), float(r.centroid.y)) : m.centre;
    m.angle = r.angle;
    m.scale = r.scale;
    m.score = r.score;
    m.inverted = r.inverted;
    m.coverage = r.coverage;
    m.fit_error = r.fit_error;
    m.clutter = r.clutter;
    return m;
}

} // namespace

struct Q_OrvProcess::Impl
{
    orv::ShapeMatcher matcher;
    // Shared by run and q_has_feature, so both look features up in the same cache.
    orv::FeatureCache features;
    OrvSearchReport report;

    // Runs one search for up to `instances` instances; the report tells
    // how it ended, `out` is written only when something was found. Log
    // lines start with `entry`, the member the host called.
    bool run(const char *entry, const cv::Mat &temp, const cv::Mat &img, const CTemplateProperty &pro,
             int instances, const OrvSearchOptions &options, std::vector<OrvMatch> &out);
};

bool Q_OrvProcess::Impl::run(const char *entry, const cv::Mat &temp, const cv::Mat &img, const CTemplateProperty &pro,
                             int instances, const OrvSearchOptions &options, std::vector<OrvMatch> &out)
{
    const QLatin1String name(entry);
    // Cleared before anything can fail, so that no score or refusal of the previous search
    // survives.
    report = OrvSearchReport();
    orv::SearchRequest request;
    report.status = orv::make_request(temp, img, pro, instances, options, request);
    if (!request.refusal.empty())
        qCDebug(orv_log_engine).noquote() << QStringLiteral("%1 refused: %2")
                                  .arg(name, QString::fromStdString(request.refusal));
    report.refusal = request.refusal;
    // At this stage `found` only means that the request can be searched. The matcher's outcome
    // replaces it further down.
    if (report.status != OrvSearchStatus::found)
        return false;
    const orv::SearchCost cost = orv::search_cost(temp.size(), img.size(), request.params);
    // Estimated before the search allocates anything, so that an oversized one is refused with
    // advice instead of running out of memory. A need exactly at the limit still runs.
    if (cost.bytes > orv::kMaxSearchBytes) {
        const QString memory = QStringLiteral("search needs about %1 MB, at most %2 MB")
                                   .arg(std::ceil(cost.bytes / kMegabyte), 0, 'f', 0)
                                   .arg(orv::kMaxSearchBytes / kMegabyte, 0, 'f', 0);
        qCDebug(orv_log_engine).noquote() << QStringLiteral("%1 %2").arg(name, memory);
        report.status = OrvSearchStatus::refused;
        report.refusal = (memory + QStringLiteral(": a smaller template or picture, or a narrower range")).toStdString();
        return false;
    }
    const bool measured = measured_mode(request.mode);
    std::shared_ptr<const orv::FeatureModel> feature;
    if (measured) {
        try {
            // Fetched before the search, so that a template lacking the feature is refused without
            // the cost of searching. The shared pointer keeps the model alive for the measuring
            // below.
            feature = features.get(temp, request.params.grad_threshold, feature_kind(request.mode));
        } catch (const std::exception &e) {
            qCDebug(orv_log_engine).noquote() << QStringLiteral("%1 fail: %2").arg(name, QString::fromLocal8Bit(e.what()));
            // The status still says `found` from the request check, so it has to be wiped before
            // returning false.
            report = OrvSearchReport();
            return false;
        }
        // A null pointer means the template was examined and has no such feature, which the host
        // can tell from an exception by the status.
        if (!feature) {
            qCDebug(orv_log_engine).noquote()
                << QStringLiteral("%1: the template lacks the feature of cen_type %2").arg(name).arg(int(request.mode));
            report.status = OrvSearchStatus::feature_missing;
            return false;
        }
    }
    // The request may start at a larger scale than the host asked for. Asked for 0.5 and raised to
    // 0.6, the line says the search starts from 60.0 %.
    if (request.params.scale_min > request.asked_scale_min)
        qCDebug(orv_log_engine).noquote() << QStringLiteral("%1 scale from %2 %: smaller instances are not searched")
                                  .arg(name)
                                  .arg(request.params.scale_min * 100, 0, 'f', 1);
    try {
        const orv::SearchResult r = matcher.search(temp, img, request.params);
        report.status = status_of(r.outcome);
        report.timed_out = r.timed_out;
        if (r.outcome == orv::SearchOutcome::too_few_edges && !request.params.mask.empty())
            qCDebug(orv_log_engine).noquote()
                << QStringLiteral("%1 refused: the mask leaves too few edge points to make a model").arg(name);
        if (r.outcome == orv::SearchOutcome::too_wide) {
            const QString wide = QStringLiteral("search too wide: %1 poses x pixels, at most %2")
                                     .arg(r.scan_work, 0, 'g', 3)
                                     .arg(orv::kMaxScanWork, 0, 'g', 3);
            qCDebug(orv_log_engine).noquote() << QStringLiteral("%1 %2").arg(name, wide);
            report.refusal = (wide + QStringLiteral(": narrow the angle or scale range")).toStdString();
        }
        // Only these two outcomes carry a best score. It is reported for below_min_score too, so
        // that the host can see how far the picture was from passing.
        if (r.outcome == orv::SearchOutcome::found || r.outcome == orv::SearchOutcome::below_min_score)
            report.best_score = r.best_score;
        // The status set above already tells why; `out` keeps what the caller had in it.
        if (r.matches.empty())
            return false;
        std::vector<OrvMatch> found;
        found.reserve(r.matches.size());
        for (const orv::MatchResult &m : r.matches) {
            OrvMatch match = to_match(m, request.mode == cen_quality);
            // An instance whose feature cannot be measured is left out, so the host can get fewer
            // matches than the matcher found: 3 with one unmeasured give 2. `feature` is not null
            // here, since a measured mode without it returned earlier.
            if (measured && !measure_point(img, *feature, m, match))
                continue;
            found.push_back(std::move(match));
        }
        if (found.empty()) {
            qCDebug(orv_log_engine).noquote()
                << QStringLiteral("%1: the feature of cen_type %2 was measured in none of %3 instances")
                       .arg(name)
                       .arg(int(request.mode))
                       .arg(r.matches.size());
            // The matcher had set `found`; without this the report would contradict the false
            // returned.
            report.status = OrvSearchStatus::feature_not_measured;
            return false;
        }
        // The only write to `out`, replacing its old contents once the whole result is complete.
        out = std::move(found);
        return true;
    } catch (const std::exception &e) {
        // cv::Exception and std::bad_alloc alike: the search just fails.
        qCDebug(orv_log_engine).noquote() << QStringLiteral("%1 fail: %2").arg(name, QString::fromLocal8Bit(e.what()));
    }
    // Reached only after an exception, when the report may be half filled.
    report = OrvSearchReport();
    return false;
}

Q_OrvProcess::Q_OrvProcess() : d(std::make_unique<Impl>()) {}

Q_OrvProcess::~Q_OrvProcess() = default;

bool Q_OrvProcess::q_image_position(cv::Mat &temp, cv::Mat &img, CTemplateProperty &pro, cv::Point_<float> &pos)
{
    std::vector<OrvMatch> found;
    // Asks for one instance whatever pro.count says. On false `pos` is unchanged, and
    // q_last_report has the reason.
    if (!d->run("q_image_position", temp, img, pro, 1, OrvSearchOptions(), found))
        return false;
    pos = found.front().point;
    return true;
}

bool Q_OrvProcess::q_image_match(cv::Mat &temp, cv::Mat &img, CTemplateProperty &pro, std::vector<OrvMatch> &out)
{
    return q_image_match(temp, img, pro, out, OrvSearchOptions());
}

bool Q_OrvProcess::q_image_match(cv::Mat &temp, cv::Mat &img, CTemplateProperty &pro, std::vector<OrvMatch> &out,
                                 const OrvSearchOptions &options)
{
    return d->run("q_image_match", temp, img, pro, pro.count, options, out);
}

bool Q_OrvProcess::q_has_feature(cv::Mat &temp, CTemplateProperty &pro)
{
    // These modes measure no feature, so the answer is true without looking at the template, even
    // an empty one.
    if (pro.cen_type == cen_shape || pro.cen_type == cen_quality)
        return true;
    // Checked here because this call does not pass through make_request, as a search does. A 3 x 3
    // grey template passes the size test, one of 2 x 50 does not.
    if (!measured_mode(pro.cen_type) || temp.empty() || temp.dims != 2 || temp.type() != CV_8UC1 || temp.cols < 3
        || temp.rows < 3 || pro.grad_th < 0)
        return false;
    try {
        // An exception gives false just as a missing feature does; only the log tells them apart.
        return d->features.get(temp, pro.grad_th, feature_kind(pro.cen_type)) != nullptr;
    } catch (const std::exception &e) {
        qCDebug(orv_log_engine).noquote() << QStringLiteral("q_has_feature fail: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

OrvSearchReport Q_OrvProcess::q_last_report() const
{
    return d->report;
}

OrvSearchCost Q_OrvProcess::q_search_cost(const cv::Mat &temp, const cv::Mat &img, const CTemplateProperty &pro) const
{
    orv::SearchRequest request;
    OrvSearchCost cost;
    // Uses pro.count and default options, as q_image_match does without options. Input that cannot
    // be searched gives a default OrvSearchCost. No limit is applied, so the bytes can exceed what
    // run would accept.
    if (orv::make_request(temp, img, pro, pro.count, OrvSearchOptions(), request) != OrvSearchStatus::found)
        return cost;
    const orv::SearchCost c = orv::search_cost(temp.size(), img.size(), request.params);
    cost.bytes = c.bytes;
    cost.work = c.work;
    return cost;
}

int Q_OrvProcess::test()
{
    return orv::run_self_test();
}
