#include "measure/edge_line.h"

#include "measure/edge_crossing.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Two samples of one stretch lie at most this far apart, pixels.
constexpr double kRunGap = 2.5;
// The first fit's consensus band, pixels: the predicted line may be off by
// a little more than a pixel where the pose is.
constexpr double kFirstBand = 1.0;
constexpr double kSecondReach = 0.0;

// Samples along a line at most: the first pass only finds the line, the
// second measures it, and more samples would cost more than they gain.
constexpr size_t kFirstSamples = 16;
constexpr size_t kSecondSamples = 48;
// Closer samples share most of their pixels.
constexpr double kMinStep = 0.5;
// Crossings either side whose plateau levels a crossing's are smoothed
// with.
constexpr size_t kLevelNeighbours = 10;
constexpr size_t kLevelBlock = 6;
// Share of the contrast a crossing's plateau may differ from the smoothed
// level by.
constexpr double kMaxLevelStray = 0.2;

struct Samples
{
    std::vector<cv::Point2d> points;
    std::vector<double> contrasts;
    size_t tried = 0;
    double step = 1; // between samples, pixels
};

double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The median of values[from, to), in `scratch`.
double median_of(const std::vector<double> &values, size_t from, size_t to, std::vector<double> &scratch)
{
    scratch.assign(values.begin() + long(from), values.begin() + long(to));
    std::nth_element(scratch.begin(), scratch.begin() + long(scratch.size() / 2), scratch.end());
    return scratch[scratch.size() / 2];
}

// Positions along the line, at least a pixel apart, at most `cap` of them,
// evenly over the stretches less `trim` at their ends.
std::vector<double> sample_positions(const std::vector<EdgeRun> &runs, double trim, size_t cap, double &step)
{
    double total = 0;
    for (const EdgeRun &r : runs)
        total += std::max(0.0, r.to - r.from - 2 * trim);
    step = std::max(kMinStep, total / double(cap));
    std::vector<double> t;
    for (const EdgeRun &r : runs) {
        const double from = r.from + trim, to = r.to - trim;
        if (to < from)
            continue;
        const int count = int(std::floor((to - from) / step)) + 1;
        const double start = 0.5 * (from + to) - 0.5 * (count - 1) * step;
        for (int k = 0; k < count; ++k)
            t.push_back(start + k * step);
    }
    return t;
}

// With `smooth`, each crossing is placed with the median plateau levels
// of its neighbours along the line, which vary with the light along it
// but hardly with the noise.
Samples sample_edge(const cv::Mat &img, const StraightLine &line, const std::vector<EdgeRun> &runs, int polarity,
                    double reach, double trim, double min_contrast, size_t cap, bool smooth)
{
    Samples s;
    const cv::Point2d n = line.normal();
    std::vector<cv::Point2d> at;
    std::vector<EdgeCrossing> found;
    for (double t : sample_positions(runs, trim, cap, s.step)) {
        const cv::Point2d p = line.at(t);
        ++s.tried;
        EdgeCrossing c;
        if (!edge_crossing(img, p, n, polarity, reach, min_contrast, c))
            continue;
        at.push_back(p);
        found.push_back(c);
    }
    std::vector<double> before, after, scratch;
    for (const EdgeCrossing &c : found) {
        before.push_back(c.before);
        after.push_back(c.after);
    }
    // The levels change slowly along the line: one pair of medians serves
    // a block of crossings.
    double level_before = 0, level_after = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        double offset = found[i].offset();
        if (smooth) {
            if (i % kLevelBlock == 0) {
                const size_t mid = i + kLevelBlock / 2;
                const size_t from = mid > kLevelNeighbours ? mid - kLevelNeighbours : 0;
                const size_t to = std::min(found.size(), mid + kLevelNeighbours + 1);
                level_before = median_of(before, from, to, scratch);
                level_after = median_of(after, from, to, scratch);
            }
            // A crossing whose own plateaus stray from its neighbours' lies
            // where something else borders the edge (a hiding object, a
            // crossing bar): its step is not the edge's.
            const double stray = kMaxLevelStray * std::abs(level_after - level_before);
            if (std::abs(found[i].before - level_before) > stray || std::abs(found[i].after - level_after) > stray)
                continue;
            offset = found[i].offset_with(level_before, level_after);
        }
        s.points.push_back(at[i] + offset * n);
        s.contrasts.push_back(std::abs(found[i].contrast()));
    }
    return s;
}

// The fit's direction turned to agree with `along`, so that the line's
// normal, and with it the polarity, keeps its side. From `start` when
// given: the samples were taken along it.
bool fit_samples(const Samples &s, const cv::Point2d &along, const StraightLine *start, StraightLine &line,
                 std::vector<size_t> &inliers)
{
    const size_t needed = std::max<size_t>(6, (s.tried + 4) / 5);
    if (start ? !refine_line(s.points, *start, kFirstBand, needed, line, &inliers)
              : !fit_line_robust(s.points, kFirstBand, needed, line, &inliers))
        return false;
    if (line.dir.dot(along) < 0)
        line.dir = -line.dir;
    return true;
}

} // namespace

double EdgeLine::length() const
{
    double sum = 0;
    for (const EdgeRun &r : runs)
        sum += r.to - r.from;
    return sum;
}

bool EdgeLine::shows_around(double t, double gap) const
{
    bool before = false, after = false;
    for (const EdgeRun &r : runs) {
        before = before || (r.from <= t - gap && r.to >= t - gap);
        after = after || (r.from <= t + gap && r.to >= t + gap);
    }
    return before && after;
}

std::vector<EdgeRun> runs_of(std::vector<double> t, double gap)
{
    std::sort(t.begin(), t.end());
    std::vector<EdgeRun> runs;
    for (double v : t) {
        if (runs.empty() || v - runs.back().to > gap)
            runs.push_back({v, v});
        else
            runs.back().to = v;
    }
    return runs;
}

bool measure_line(const cv::Mat &img, const EdgeLine &predicted, double reach, double trim, double min_contrast,
                  EdgeLine &out)
{
    Samples first = sample_edge(img, predicted.line, predicted.runs, predicted.polarity, reach, trim, min_contrast,
                                kFirstSamples, false);
    StraightLine line;
    std::vector<size_t> inliers;
    if (!fit_samples(first, predicted.line.dir, nullptr, line, inliers))
        return false;
    // The same stretches, carried onto the fitted line.
    std::vector<EdgeRun> runs;
    for (const EdgeRun &r : predicted.runs)
        runs.push_back({line.along(predicted.line.at(r.from)), line.along(predicted.line.at(r.to))});
    const int polarity = predicted.polarity;
    Samples second = sample_edge(img, line, runs, polarity, kSecondReach, trim, min_contrast, kSecondSamples, true);
    const StraightLine sampled = line;
    if (!fit_samples(second, predicted.line.dir, &sampled, line, inliers))
        return false;

    std::vector<double> along, contrast;
    for (size_t i : inliers) {
        along.push_back(line.along(second.points[i]));
        contrast.push_back(second.contrasts[i]);
    }
    out.line = line;
    // Samples may lie a few pixels apart.
    out.runs = runs_of(along, std::max(kRunGap, 2.5 * second.step));
    out.polarity = polarity;
    out.contrast = median(contrast);
    return true;
}

} // namespace orv
