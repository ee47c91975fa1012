#include "fit/refinement.h"

#include "fit/bounded_step.h"
#include "fit/intensity_fit.h"
#include "model/edge_memo.h"
#include "model/edge_points.h"
#include "model/grey_samples.h"
#include "parallel.h"
#include "track/pose_score.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>

namespace orv {

namespace {

// Offset of a parabola's vertex through three equally spaced samples, in
// units of their spacing; 0 when they do not bend downwards.
double vertex(double minus, double centre, double plus)
{
    const double denom = minus - 2 * centre + plus;
    if (denom >= 0)
        return 0;
    return std::clamp(0.5 * (minus - plus) / denom, -0.5, 0.5);
}

// The angles a fit may end at: the range asked, or any on a full turn.
double lowest_angle(const TrackLimits &limits)
{
    return limits.full_circle ? -std::numeric_limits<double>::infinity() : limits.angle_min;
}

double highest_angle(const TrackLimits &limits)
{
    return limits.full_circle ? std::numeric_limits<double>::infinity() : limits.angle_max;
}

void fit_scores(UnitGradient &gradient, const ShapeModel &model, Candidate &cand, double angle_step,
                double scale_step, const TrackLimits &limits)
{
    const LevelModel &level = model.levels[0];
    const int cx = int(cand.pose.x), cy = int(cand.pose.y);
    const int reach = int(std::ceil(level.radius * limits.scale_max)) + 3;
    gradient.ensure(cv::Rect(cx - reach, cy - reach, 2 * reach + 1, 2 * reach + 1));
    const cv::Mat &field = gradient.field();
    PlacedPoints placed;
    auto score = [&](double a, double s, int x, int y) {
        place_points(level.points, a, s, placed);
        return double(cand.sign) * score_at(field, placed, x, y, true, -2.f);
    };
    const Pose p = cand.pose;
    const double s0 = score(p.angle, p.scale, cx, cy);
    cand.pose.x = cx + vertex(score(p.angle, p.scale, cx - 1, cy), s0, score(p.angle, p.scale, cx + 1, cy));
    cand.pose.y = cy + vertex(score(p.angle, p.scale, cx, cy - 1), s0, score(p.angle, p.scale, cx, cy + 1));
    cand.pose.angle = p.angle + angle_step * vertex(score(p.angle - angle_step, p.scale, cx, cy), s0,
                                                    score(p.angle + angle_step, p.scale, cx, cy));
    if (limits.scale_max > limits.scale_min) {
        const double r = 1 + scale_step;
        cand.pose.scale = p.scale * std::pow(r, vertex(score(p.angle, p.scale / r, cx, cy), s0,
                                                        score(p.angle, p.scale * r, cx, cy)));
    }
}

// Gauss-Newton on point-to-line distances for x' = s R(angle) p + t, with
// the scale held when the searched range is a single value: one round per
// entry of `reaches` (how far along a normal an edge is looked for, in
// template pixels). `origin` is where the fit began, which it may not
// wander far from; `wandered`, when given, receives where a fit that did
// ended.
bool fit_edges(const cv::Mat &image, const ShapeModel &model, Candidate &cand, const TrackLimits &limits,
               std::initializer_list<float> reaches, const Pose &origin, std::optional<Pose> *wandered = nullptr)
{
    const Pose start = origin;
    Pose pose = cand.pose;
    const bool free_scale = limits.scale_max > limits.scale_min;
    const int reach = int(std::ceil(model.levels[0].radius * start.scale * 1.1)) + 6;
    const cv::Rect roi = cv::Rect(int(pose.x) - reach, int(pose.y) - reach, 2 * reach + 1, 2 * reach + 1)
                         & cv::Rect(0, 0, image.cols, image.rows);
    if (roi.width < 3 || roi.height < 3)
        return false;
    const cv::Mat grad = fit_gradient(image, roi, start.scale);
    // Reach, robust width and edge threshold in template pixels: an edge of
    // the model is as uncertain in an instance larger than the template as
    // in the template, times the scale, and its gradient that much weaker.
    const float unit = float(std::max(1.0, start.scale));
    const EdgeMemo edges(grad, model.levels[0].image_threshold / unit);
    for (float search_pixels : reaches) {
        const float search = search_pixels * unit;
        const double c = std::cos(pose.angle), s = std::sin(pose.angle);
        // Fixed chunks summed in order: the same sums whatever the threads.
        constexpr int kChunks = 8;
        cv::Matx44d chunk_jtj[kChunks];
        cv::Vec4d chunk_jtr[kChunks];
        int chunk_used[kChunks] = {};
        const int n = int(model.refine.size());
        orv::parallel_for(cv::Range(0, kChunks), [&](const cv::Range &r) {
            for (int k = r.start; k < r.end; ++k) {
                cv::Matx44d jtj = cv::Matx44d::zeros();
                cv::Vec4d jtr(0, 0, 0, 0);
                int used = 0;
                for (int i = n * k / kChunks; i < n * (k + 1) / kChunks; ++i) {
                    const ModelPoint &p = model.refine[size_t(i)];
                    const cv::Point2d rp(c * p.x - s * p.y, s * p.x + c * p.y); // R p
                    const cv::Point2d q(pose.scale * rp.x + pose.x, pose.scale * rp.y + pose.y);
                    const cv::Point2f m(float(c * p.dx - s * p.dy), float(s * p.dx + c * p.dy));
                    EdgePixel e;
                    float offset = 0;
                    if (!nearest_edge(edges, cv::Point2f(float(q.x - roi.x), float(q.y - roi.y)), m, float(cand.sign),
                                      search, e, offset))
                        continue;
                    const double res = offset;
                    const double w = std::abs(res) <= 0.5 * unit ? 1.0 : 0.5 * unit / std::abs(res);
                    // d q / d angle = s * perp(R p); d q / d scale = R p.
                    const cv::Vec4d row(pose.scale * (m.y * rp.x - m.x * rp.y),
                                        free_scale ? m.x * rp.x + m.y * rp.y : 0.0, m.x, m.y);
                    for (int a = 0; a < 4; ++a) {
                        jtr[a] += w * row[a] * res;
                        for (int b = 0; b < 4; ++b)
                            jtj(a, b) += w * row[a] * row[b];
                    }
                    ++used;
                }
                chunk_jtj[k] = jtj;
                chunk_jtr[k] = jtr;
                chunk_used[k] = used;
            }
        });
        cv::Matx44d jtj = cv::Matx44d::zeros();
        cv::Vec4d jtr(0, 0, 0, 0);
        int used = 0;
        for (int k = 0; k < kChunks; ++k) {
            jtj += chunk_jtj[k];
            jtr += chunk_jtr[k];
            used += chunk_used[k];
        }
        if (used < 8)
            return false;
        if (!free_scale)
            jtj(1, 1) = 1; // keeps the system regular; its step is 0
        cv::Vec4d step;
        if (!solve_within(jtj, jtr, 0, pose.angle, lowest_angle(limits), highest_angle(limits), step))
            return false;
        pose.angle += step[0];
        pose.scale = std::clamp(pose.scale + step[1], limits.scale_min, limits.scale_max);
        pose.x += step[2];
        pose.y += step[3];
    }
    // A fit that wandered off its start locked onto other edges, or found a
    // better pose than the start's: the caller decides.
    if (std::hypot(pose.x - start.x, pose.y - start.y) > 1.5 * unit || std::abs(pose.scale / start.scale - 1) > 0.05) {
        if (wandered)
            *wandered = pose;
        return false;
    }
    cand.pose = pose;
    return true;
}

// Moves to a far pose the edge fit found, each one a gain in score.
constexpr int kMaxHops = 4;

} // namespace

// Blur of one template pixel as its edges are measured: the area of the
// pixel (variance 1/12) and the Sobel kernel's 1 2 1 smoothing (1/2).
constexpr double kPixelVariance = 1.0 / 12 + 0.5;

cv::Mat fit_gradient(const cv::Mat &image, const cv::Rect &roi, double scale)
{
    if (scale <= 1)
        return gradient_field(image(roi));
    const double sigma = std::sqrt(kPixelVariance * (scale * scale - 1));
    const int border = int(std::ceil(3 * sigma));
    const cv::Rect wide = cv::Rect(roi.x - border, roi.y - border, roi.width + 2 * border, roi.height + 2 * border)
                          & cv::Rect(0, 0, image.cols, image.rows);
    cv::Mat smooth;
    image(wide).convertTo(smooth, CV_32F);
    cv::GaussianBlur(smooth, smooth, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    return gradient_field(smooth(roi - wide.tl()));
}

void refine_pose(const cv::Mat &image, UnitGradient &gradient, const ShapeModel &model, Candidate &cand,
                 double angle_step, double scale_step, const TrackLimits &limits)
{
    fit_scores(gradient, model, cand, angle_step, scale_step, limits);
    // The edges bring the pose close; the grey levels, where they can be
    // used, place it more exactly than the edges' last rounds would.
    Pose origin = cand.pose;
    // A fit that runs far from its start has either locked onto other edges
    // or found a much better pose along a ridge that tracking's steps could
    // not climb (a small object far from the template's centre, where a
    // turn about the centre and a shift nearly cancel): the better pose
    // wins, and is fitted again from there.
    for (int hop = 0; hop <= kMaxHops; ++hop) {
        std::optional<Pose> wandered;
        if (fit_edges(image, model, cand, limits, {2.f, 1.5f}, origin, &wandered) || hop == kMaxHops || !wandered)
            break;
        Candidate there = cand;
        there.pose = *wandered;
        if (verify_score(gradient, model, there) <= verify_score(gradient, model, cand))
            break;
        cand.pose = origin = *wandered;
    }
    const bool free_scale = limits.scale_max > limits.scale_min;
    auto grey = [&]() {
        if (cand.pose.scale >= kSmoothedBelow)
            return fit_grey(image, model.grey, cand.sign, free_scale, limits.scale_min, limits.scale_max, cand.pose,
                            lowest_angle(limits), highest_angle(limits));
        const GreySamples smaller = grey_samples(model.pixels, cand.pose.scale, kGreySampleCap, model.care_distance);
        return fit_grey(image, smaller, cand.sign, free_scale, limits.scale_min, limits.scale_max, cand.pose,
                        lowest_angle(limits), highest_angle(limits));
    };
    // Where the edges' pose lies too far from the grey levels' best for the
    // fit to be kept (a faint, small template), the edges' last rounds bring
    // it closer and the grey levels are tried once more from there.
    if (!grey()) {
        fit_edges(image, model, cand, limits, {1.f, 1.f}, origin);
        grey();
    }
    // The fits end within the range; a pose none of them kept is the score
    // parabola's, up to half a step beyond it.
    cand.pose.angle = std::clamp(cand.pose.angle, lowest_angle(limits), highest_angle(limits));
    cand.pose.scale = std::clamp(cand.pose.scale, limits.scale_min, limits.scale_max);
}

} // namespace orv

namespace orv {

float verify_score(UnitGradient &gradient, const ShapeModel &model, const Candidate &cand, float *close)
{
    const Pose &pose = cand.pose;
    const int reach = int(std::ceil(model.levels[0].radius * pose.scale)) + 2;
    gradient.ensure(cv::Rect(int(pose.x) - reach, int(pose.y) - reach, 2 * reach + 1, 2 * reach + 1));
    const cv::Mat &field = gradient.field();
    const double c = std::cos(pose.angle), s = std::sin(pose.angle);
    double sum = 0;
    size_t agreeing = 0, visible = 0;
    for (const ModelPoint &p : model.refine) {
        const int x = cvRound(pose.scale * (c * p.x - s * p.y) + pose.x);
        const int y = cvRound(pose.scale * (s * p.x + c * p.y) + pose.y);
        if (x < 0 || y < 0 || x >= field.cols || y >= field.rows)
            continue;
        const float *g = field.ptr<float>(y) + 2 * x;
        const double d = (c * p.dx - s * p.dy) * g[0] + (s * p.dx + c * p.dy) * g[1];
        sum += d;
        agreeing += cand.sign * d >= kCloseAgreement;
        ++visible;
    }
    // What the picture shows of the instance, as score_at counts it.
    const double counted = std::max(double(visible), double(kMinVisible) * double(model.refine.size()));
    if (close)
        *close = counted > 0 ? float(double(agreeing) / counted) : 0.f;
    return counted > 0 ? float(cand.sign * sum / counted) : 0.f;
}

} // namespace orv
