#include "model/shape_model.h"

#include "model/edge_points.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Point budgets below the top (shape_model.h): the lower levels are
// scanned only around candidates, and the fit uses many points for
// accuracy.
constexpr size_t kMidPoints = 120;
constexpr size_t kLevelZeroPoints = 200;
constexpr size_t kRefinePoints = 1200;
constexpr size_t kMinPoints = 12;

// The grey-level noise of an image, from the median of a second-difference
// filter that cancels every plane and straight edge: robust against the
// object's own edges and texture, which touch few of its pixels.
float noise_sigma(const cv::Mat &img)
{
    if (img.cols < 3 || img.rows < 3)
        return 0;
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 1, -2, 1, -2, 4, -2, 1, -2, 1);
    cv::Mat response;
    cv::filter2D(img, response, CV_32F, kernel);
    std::vector<float> values;
    values.reserve(size_t(img.cols - 2) * size_t(img.rows - 2));
    for (int y = 1; y < img.rows - 1; ++y) {
        const float *row = response.ptr<float>(y);
        for (int x = 1; x < img.cols - 1; ++x)
            values.push_back(std::abs(row[x]));
    }
    const size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + half, values.end());
    // White noise of sigma s gives a response of sigma 6 s; 0.6745 is the
    // median of |N(0, 1)|.
    return values[half] / (0.6745f * 6.f);
}

cv::Point2f grey_centroid(const cv::Mat &temp, const cv::Mat &mask, cv::Point2f centre)
{
    // A new matrix: assigning zeros to one that shares the template's
    // pixels would clear the template.
    cv::Mat cared;
    if (mask.empty()) {
        cared = temp;
    } else {
        cared = cv::Mat(temp.size(), temp.type(), cv::Scalar(0));
        temp.copyTo(cared, mask);
    }
    const cv::Moments m = cv::moments(cared, false);
    if (m.m00 <= 0)
        return cv::Point2f(0, 0);
    return cv::Point2f(float(m.m10 / m.m00) - centre.x, float(m.m01 / m.m00) - centre.y);
}

std::vector<ModelPoint> to_model_points(const std::vector<EdgePixel> &edges, cv::Point2f centre,
                                        float &radius)
{
    std::vector<ModelPoint> points;
    points.reserve(edges.size());
    radius = 0;
    for (const EdgePixel &e : edges) {
        const ModelPoint p{e.pos.x - centre.x, e.pos.y - centre.y, e.dir.x, e.dir.y};
        radius = std::max(radius, std::sqrt(p.x * p.x + p.y * p.y));
        points.push_back(p);
    }
    return points;
}

// Drops the edges of level `level` that lie within `keep_out` template
// pixels of an ignored one.
void keep_off_mask(const ShapeModel &model, int level, float keep_out, std::vector<EdgePixel> &edges)
{
    if (model.care_distance.empty())
        return;
    const float scale = float(1 << level);
    edges.erase(std::remove_if(edges.begin(), edges.end(),
                               [&](const EdgePixel &e) {
                                   return model.care_at(cv::Point2f(e.pos.x * scale, e.pos.y * scale)) <= keep_out;
                               }),
                edges.end());
}

cv::Mat edge_map_of(const cv::Mat &grad, float threshold)
{
    cv::Mat map = cv::Mat::zeros(grad.size(), CV_32FC2);
    for (const EdgePixel &e : thin_edges(grad, threshold, 1))
        map.at<cv::Vec2f>(e.pixel) = cv::Vec2f(e.dir.x, e.dir.y);
    return map;
}

float object_side(const std::vector<EdgePixel> &edges, cv::Size size)
{
    // The box leaves out the outermost half per cent of the edges on each
    // side, so that a stray speck far out does not make the object large.
    const size_t trim = edges.size() / 200;
    auto extent = [&](auto coordinate) {
        std::vector<int> v;
        v.reserve(edges.size());
        for (const EdgePixel &e : edges)
            v.push_back(coordinate(e.pixel));
        std::nth_element(v.begin(), v.begin() + trim, v.end());
        const int lo = v[trim];
        std::nth_element(v.begin(), v.end() - 1 - trim, v.end());
        return v[v.size() - 1 - trim] - lo + 1;
    };
    const int width = extent([](cv::Point p) { return p.x; });
    const int height = extent([](cv::Point p) { return p.y; });
    // thin_edges skips a frame of one pixel, and an edge lies a pixel
    // inside the step it marks.
    constexpr int kUnreached = 2;
    return float(std::min({width + 2 * kUnreached, height + 2 * kUnreached, size.width, size.height}));
}

} // namespace

float automatic_threshold(const cv::Mat &temp, const cv::Mat &grad, const cv::Mat &mask)
{
    std::vector<float> mags;
    mags.reserve(size_t(grad.total()));
    for (int y = 1; y < grad.rows - 1; ++y) {
        const cv::Vec2f *row = grad.ptr<cv::Vec2f>(y);
        const unsigned char *care = mask.empty() ? nullptr : mask.ptr<unsigned char>(y);
        for (int x = 1; x < grad.cols - 1; ++x)
            if (!care || care[x])
                mags.push_back(std::sqrt(row[x][0] * row[x][0] + row[x][1] * row[x][1]));
    }
    if (mags.empty())
        return 0;
    const size_t k = mags.size() * 95 / 100;
    std::nth_element(mags.begin(), mags.begin() + k, mags.end());
    // A template that is mostly plain background has its top share of
    // gradients in the noise: those must not become edges, or they outnumber
    // the object's and no coarser level shows them. A Sobel component of
    // white noise has sigma 0.433 s (grey levels per pixel); the largest of
    // n such magnitudes stays about sqrt(2 ln n) times that, so the floor
    // leaves the whole template no noise edge.
    const float spread = std::sqrt(2.f * std::log(float(std::max<size_t>(mags.size(), 2)))) + 1.f;
    const float noise_floor = spread * 0.433f * noise_sigma(temp);
    return std::clamp(std::max(0.3f * mags[k], noise_floor), 3.f, 40.f);
}

float ShapeModel::care_at(cv::Point2f p) const
{
    if (care_distance.empty())
        return 1e9f;
    const int x = std::clamp(cvRound(p.x), 0, care_distance.cols - 1);
    const int y = std::clamp(cvRound(p.y), 0, care_distance.rows - 1);
    return care_distance.at<float>(y, x);
}

int own_depth(cv::Size size)
{
    int top = 0;
    const double side = std::min(size.width, size.height);
    while (top < kMaxLevel && side / double(2 << top) >= kMinTopSide)
        ++top;
    return top;
}

void deepen_model(ShapeModel &model, int levels)
{
    // Deeper levels, for instances larger than the template, are the
    // deepest one shrunk: its points at half the distance per level.
    while (model.top_level() < levels) {
        LevelModel half = model.levels.back();
        for (ModelPoint &p : half.points) {
            p.x *= 0.5f;
            p.y *= 0.5f;
        }
        half.radius *= 0.5f;
        model.levels.push_back(std::move(half));
    }
}

bool build_shape_model(const cv::Mat &temp, int grad_threshold, int levels, ShapeModel &out, const cv::Mat &mask)
{
    CV_Assert(temp.type() == CV_8UC1 && !temp.empty());
    CV_Assert(mask.empty() || (mask.type() == CV_8UC1 && mask.size() == temp.size()));
    ShapeModel model;
    model.size = temp.size();
    if (!mask.empty())
        cv::distanceTransform(mask != 0, model.care_distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    const cv::Point2f centre((temp.cols - 1) * 0.5f, (temp.rows - 1) * 0.5f);

    // The template's own pyramid only while it keeps a useful size.
    const int top = std::min(levels, own_depth(temp.size()));

    std::vector<cv::Mat> pyramid{temp};
    for (int l = 1; l <= top; ++l) {
        cv::Mat down;
        cv::pyrDown(pyramid.back(), down);
        pyramid.push_back(down);
    }

    std::vector<EdgePixel> level_zero_edges;
    bool lost = false; // a level of the template's pyramid had too few edges
    for (int l = 0; l <= top; ++l) {
        const cv::Mat grad = gradient_field(pyramid[size_t(l)]);
        float thr = float(grad_threshold);
        if (grad_threshold == 0) {
            thr = l == 0 ? automatic_threshold(pyramid[0], grad, mask) : model.model_threshold;
            if (l == 0)
                model.model_threshold = thr;
        } else if (l == 0) {
            model.model_threshold = thr;
        }
        if (thr <= 0)
            return false;
        std::vector<EdgePixel> edges = thin_edges(grad, thr, 1);
        keep_off_mask(model, l, level_keep_out(l), edges);
        // Fine texture fades up the pyramid; an automatic threshold may
        // follow it down, a threshold the operator chose may not.
        while (grad_threshold == 0 && edges.size() < 4 * kMinPoints && thr > 1.f) {
            thr *= 0.5f;
            edges = thin_edges(grad, thr, 1);
            keep_off_mask(model, l, level_keep_out(l), edges);
        }
        if (edges.size() < kMinPoints) {
            if (l == 0)
                return false;
            lost = true;
            break;
        }
        const size_t cap = l == 0 ? kLevelZeroPoints : (l == top ? kTopPoints : kMidPoints);
        const float scale = 1.f / float(1 << l);
        const cv::Point2f level_centre(centre.x * scale, centre.y * scale);
        LevelModel level;
        level.points = to_model_points(spread_subset(edges, cap), level_centre, level.radius);
        // An edge the template shows only at a lowered threshold must not be
        // cut from the image by the level-0 one.
        level.image_threshold = grad_threshold > 0 ? float(grad_threshold)
                                                   : std::max(2.f, 0.25f * model.model_threshold)
                                                         * (thr / model.model_threshold);
        model.levels.push_back(std::move(level));
        if (l == 0) {
            level_zero_edges = std::move(edges);
            model.edge_map = edge_map_of(grad, model.levels[0].image_threshold);
        }
    }
    // A template whose edges fade up its own pyramid ends where they do.
    if (!lost)
        deepen_model(model, levels);
    // The top must still fit the coarse scan's byte sums.
    LevelModel &top_model = model.levels.back();
    if (top_model.points.size() > kTopPoints) {
        std::vector<EdgePixel> again;
        for (const ModelPoint &p : top_model.points)
            again.push_back({cv::Point2f(p.x, p.y), cv::Point2f(p.dx, p.dy), 0.f, cv::Point()});
        // Points are already strongest first; spreading keeps the order.
        top_model.points = to_model_points(spread_subset(again, kTopPoints), cv::Point2f(0, 0),
                                           top_model.radius);
    }

    model.object_side = object_side(level_zero_edges, temp.size());

    // The fit uses only edges that read no pixel of the template's outer
    // frame of two: in the image other pixels surround the object there, and
    // the fit needs edges the image reproduces exactly.
    const cv::Rect inner(2, 2, temp.cols - 4, temp.rows - 4);
    level_zero_edges.erase(std::remove_if(level_zero_edges.begin(), level_zero_edges.end(),
                                          [&](const EdgePixel &e) { return !inner.contains(e.pixel); }),
                           level_zero_edges.end());
    keep_off_mask(model, 0, kRefineKeepOut, level_zero_edges);
    if (!mask.empty() && level_zero_edges.size() < kMinPoints)
        return false;
    float unused = 0;
    model.refine = to_model_points(spread_subset(level_zero_edges, kRefinePoints), centre, unused);
    model.grey = grey_samples(temp, 1, kGreySampleCap, model.care_distance);
    model.pixels = temp.clone();
    model.centroid = grey_centroid(temp, mask, centre);
    out = std::move(model);
    return true;
}

bool shrink_coarse_levels(const cv::Mat &temp, int grad_threshold, int halvings, const cv::Mat &mask,
                          ShapeModel &model)
{
    const int levels = model.top_level();
    const double f = std::exp2(-halvings);
    const cv::Size small(std::max(1, int(std::lround(temp.cols * f))), std::max(1, int(std::lround(temp.rows * f))));
    if (levels < 1 || std::min(small.width, small.height) < 3)
        return false;
    cv::Mat shrunk, shrunk_mask;
    cv::resize(temp, shrunk, small, 0, 0, cv::INTER_AREA);
    if (!mask.empty()) {
        // A shrunk pixel any ignored pixel reaches is ignored.
        cv::Mat ignored;
        cv::resize(cv::Mat(mask == 0), ignored, small, 0, 0, cv::INTER_AREA);
        shrunk_mask = ignored == 0;
    }
    ShapeModel coarse;
    if (!build_shape_model(shrunk, grad_threshold, levels, coarse, shrunk_mask) || coarse.top_level() < levels)
        return false;
    // Back into the template's pixels: centres correspond, each axis by its
    // own factor, and directions, being gradients, by the inverse.
    const float sx = float(temp.cols) / float(small.width), sy = float(temp.rows) / float(small.height);
    for (int l = 1; l <= levels; ++l) {
        LevelModel level = std::move(coarse.levels[size_t(l)]);
        level.radius = 0;
        for (ModelPoint &p : level.points) {
            p.x *= sx;
            p.y *= sy;
            const float dx = p.dx / sx, dy = p.dy / sy, n = std::hypot(dx, dy);
            p.dx = dx / n;
            p.dy = dy / n;
            level.radius = std::max(level.radius, std::hypot(p.x, p.y));
        }
        model.levels[size_t(l)] = std::move(level);
    }
    return true;
}

size_t model_bytes(const ShapeModel &model)
{
    size_t total = sizeof(ShapeModel) + model.refine.size() * sizeof(ModelPoint);
    for (const LevelModel &l : model.levels)
        total += sizeof(LevelModel) + l.points.size() * sizeof(ModelPoint);
    return total + model.grey.samples.size() * sizeof(GreySamples::Sample) + model.pixels.total()
           + model.edge_map.total() * model.edge_map.elemSize()
           + model.care_distance.total() * model.care_distance.elemSize();
}

} // namespace orv
