#include "intensity_fit.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Template and image are both smoothed by this much (pixels) before they
// are compared: a sharp step sampled by pixels is not smooth enough for
// bilinear interpolation, whose error would then depend on where the step
// falls between pixels.
constexpr double kSmoothing = 1.0;
// Grey-level variance in a template pixel after that smoothing: a pixel's
// area (a unit box) and the smoothing.
constexpr double kPixelVariance = 1.0 / 12 + kSmoothing * kSmoothing;

constexpr int kMaxIterations = 6;
// Tukey's constant for 95 % efficiency on Gaussian residuals.
constexpr float kTukey = 4.685f;
// Residual spread never taken below a grey level: an exact copy would
// otherwise weigh its last rounding errors as outliers.
constexpr float kMinSpread = 1.f;
// Largest movement of a template point from the shape fit's pose, and
// the step below which the fit counts as converged, in image pixels.
constexpr double kMaxShift = 0.5;
constexpr double kConverged = 0.01;

// The smoothing that makes a picture `ratio` (>= 1) times finer than the
// other as blurred as that one, beside the common smoothing.
double smoothing_for(double ratio)
{
    return std::sqrt(kSmoothing * kSmoothing + kPixelVariance * std::max(0.0, ratio * ratio - 1));
}

float tukey_weight(float r, float c)
{
    const float u = r / c;
    if (std::abs(u) >= 1)
        return 0;
    const float v = 1 - u * u;
    return v * v;
}

// Robust spread of residuals (1.4826 times the median absolute value),
// never below kMinSpread. Reorders `abs_res`.
float spread(std::vector<float> &abs_res)
{
    if (abs_res.empty())
        return kMinSpread;
    const size_t mid = abs_res.size() / 2;
    std::nth_element(abs_res.begin(), abs_res.begin() + long(mid), abs_res.end());
    return std::max(kMinSpread, 1.4826f * abs_res[mid]);
}

// Grey level of `img` (CV_32F) at (x, y) by cubic convolution (Keys,
// a = -1/2); false where its 4 x 4 pixels leave the picture.
bool cubic(const cv::Mat &img, float x, float y, float &out)
{
    const int x0 = cvFloor(x), y0 = cvFloor(y);
    if (x0 < 1 || y0 < 1 || x0 + 2 >= img.cols || y0 + 2 >= img.rows)
        return false;
    auto weights = [](float t, float w[4]) {
        const float t2 = t * t, t3 = t2 * t;
        w[0] = -0.5f * t3 + t2 - 0.5f * t;
        w[1] = 1.5f * t3 - 2.5f * t2 + 1;
        w[2] = -1.5f * t3 + 2 * t2 + 0.5f * t;
        w[3] = 0.5f * t3 - 0.5f * t2;
    };
    float wx[4], wy[4];
    weights(x - float(x0), wx);
    weights(y - float(y0), wy);
    float sum = 0;
    for (int j = 0; j < 4; ++j) {
        const float *row = img.ptr<float>(y0 - 1 + j) + x0 - 1;
        sum += wy[j] * (wx[0] * row[0] + wx[1] * row[1] + wx[2] * row[2] + wx[3] * row[3]);
    }
    out = sum;
    return true;
}

} // namespace

GreySamples grey_samples(const cv::Mat &temp, double scale, size_t cap)
{
    cv::Mat t;
    temp.convertTo(t, CV_32F);
    // An image pixel of an instance at `scale` spans 1 / scale template pixels.
    const double sigma = smoothing_for(1 / scale);
    cv::GaussianBlur(t, t, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    // Two pixels, and the smoothing's reach, from the cut: the image shows
    // other pixels beyond it.
    const int frame = 2 + int(std::ceil(2.5 * sigma));
    GreySamples out;
    const int w = t.cols - 2 * frame, h = t.rows - 2 * frame;
    if (w <= 0 || h <= 0)
        return out;
    const int cell = std::max(1, int(std::ceil(std::sqrt(double(w) * h / double(std::max<size_t>(cap, 1))))));
    // Cells laid out alike from both sides, so a symmetric template keeps
    // symmetric samples.
    const int x0 = frame - (cell - w % cell) % cell / 2, y0 = frame - (cell - h % cell) % cell / 2;
    const float cx = (t.cols - 1) * 0.5f, cy = (t.rows - 1) * 0.5f;
    for (int by = y0; by < frame + h; by += cell) {
        for (int bx = x0; bx < frame + w; bx += cell) {
            GreySamples::Sample best{0, 0, 0, 0, 0};
            float best_m = -1;
            for (int y = std::max(by, frame); y < std::min(by + cell, frame + h); ++y) {
                const float *up = t.ptr<float>(y - 1), *row = t.ptr<float>(y), *down = t.ptr<float>(y + 1);
                for (int x = std::max(bx, frame); x < std::min(bx + cell, frame + w); ++x) {
                    const float gx = 0.5f * (row[x + 1] - row[x - 1]);
                    const float gy = 0.5f * (down[x] - up[x]);
                    const float m = gx * gx + gy * gy;
                    if (m > best_m) {
                        best_m = m;
                        best = {float(x) - cx, float(y) - cy, row[x], gx, gy};
                    }
                }
            }
            if (best_m < 0)
                continue;
            out.samples.push_back(best);
            out.radius = std::max(out.radius, std::hypot(best.x, best.y));
        }
    }
    return out;
}

bool fit_grey(const cv::Mat &image, const GreySamples &grey, int sign, bool free_scale, double scale_min,
              double scale_max, Pose &pose)
{
    const std::vector<GreySamples::Sample> &samples = grey.samples;
    const size_t n = samples.size();
    if (n < 16)
        return false;
    const Pose start = pose;
    const double sigma = smoothing_for(start.scale);
    const int blur_reach = int(std::ceil(3 * sigma));
    const int reach = int(std::ceil(grey.radius * start.scale + kMaxShift)) + blur_reach + 2;
    const cv::Rect roi = cv::Rect(int(start.x) - reach, int(start.y) - reach, 2 * reach + 1, 2 * reach + 1)
                         & cv::Rect(0, 0, image.cols, image.rows);
    if (roi.width < 2 || roi.height < 2)
        return false;
    cv::Mat img;
    image(roi).convertTo(img, CV_32F);
    cv::GaussianBlur(img, img, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    // A clipped pixel no longer follows gain and offset: samples within the
    // smoothing's reach of one are left out.
    cv::Mat clipped;
    double lo = 0, hi = 0;
    cv::minMaxLoc(image(roi), &lo, &hi);
    if (lo <= 0 || hi >= 255) {
        cv::Mat low, high;
        cv::compare(image(roi), 0, low, cv::CMP_LE);
        cv::compare(image(roi), 255, high, cv::CMP_GE);
        cv::dilate(low | high, clipped, cv::Mat::ones(2 * blur_reach + 3, 2 * blur_reach + 3, CV_8U));
    }

    std::vector<float> values(n), abs_res;
    std::vector<unsigned char> usable(n);
    abs_res.reserve(n);
    auto sample_at = [&](const Pose &p) {
        const float c = float(p.scale * std::cos(p.angle)), s = float(p.scale * std::sin(p.angle));
        const float tx = float(p.x - roi.x), ty = float(p.y - roi.y);
        size_t count = 0;
        for (size_t i = 0; i < n; ++i) {
            const GreySamples::Sample &q = samples[i];
            const float x = c * q.x - s * q.y + tx, y = s * q.x + c * q.y + ty;
            usable[i] = cubic(img, x, y, values[i])
                        && (clipped.empty() || !clipped.at<unsigned char>(cvFloor(y), cvFloor(x)));
            count += usable[i];
        }
        return count;
    };
    if (sample_at(pose) < n / 2)
        return false;

    // The light as a gain, an offset and a slope across the template.
    constexpr int kLight = 4;
    auto light_terms = [](const GreySamples::Sample &q, float out[kLight]) {
        out[0] = q.value;
        out[1] = 1;
        out[2] = q.x;
        out[3] = q.y;
    };
    cv::Vec4d light(sign, 0, 0, 0);
    auto predicted = [&](const GreySamples::Sample &q) {
        return float(light[0] * q.value + light[1] + light[2] * q.x + light[3] * q.y);
    };
    auto residual_spread = [&]() {
        abs_res.clear();
        for (size_t i = 0; i < n; ++i)
            if (usable[i])
                abs_res.push_back(std::abs(values[i] - predicted(samples[i])));
        return spread(abs_res);
    };

    // The light at the start, robustly: the pose is nearly right, so most
    // samples already agree.
    float spread_now = 0;
    for (int round = 0; round < 4; ++round) {
        cv::Matx44d h = cv::Matx44d::zeros();
        cv::Vec4d b(0, 0, 0, 0);
        for (size_t i = 0; i < n; ++i) {
            if (!usable[i])
                continue;
            const float w = round == 0 ? 1.f : tukey_weight(values[i] - predicted(samples[i]), kTukey * spread_now);
            float t[kLight];
            light_terms(samples[i], t);
            for (int a = 0; a < kLight; ++a) {
                b[a] += w * t[a] * values[i];
                for (int c = 0; c < kLight; ++c)
                    h(a, c) += w * t[a] * t[c];
            }
        }
        if (!cv::solve(h, b, light, cv::DECOMP_CHOLESKY))
            return false;
        spread_now = residual_spread();
    }
    if (light[0] * sign <= 0)
        return false;

    // Pose (translation in template pixels, angle, relative scale), then
    // the light.
    constexpr int kParams = 4 + kLight;
    double last_shift = 1e9;
    for (int it = 0; it < kMaxIterations; ++it) {
        if (it > 0 && sample_at(pose) < n / 2)
            return false;
        cv::Matx<double, kParams, kParams> h = cv::Matx<double, kParams, kParams>::zeros();
        cv::Vec<double, kParams> b = cv::Vec<double, kParams>::all(0);
        const float cut = kTukey * spread_now;
        const float g = float(light[0]);
        abs_res.clear();
        double weight_sum = 0;
        for (size_t i = 0; i < n; ++i) {
            if (!usable[i])
                continue;
            const GreySamples::Sample &q = samples[i];
            const float r = values[i] - predicted(q);
            abs_res.push_back(std::abs(r));
            const float w = tukey_weight(r, cut);
            if (w <= 0)
                continue;
            weight_sum += w;
            float j[kParams] = {g * q.gx, g * q.gy, g * (q.x * q.gy - q.y * q.gx),
                                free_scale ? g * (q.x * q.gx + q.y * q.gy) : 0.f};
            light_terms(q, j + 4);
            for (int a = 4; a < kParams; ++a)
                j[a] = -j[a];
            for (int a = 0; a < kParams; ++a) {
                const float wa = w * j[a];
                b[a] += wa * r;
                for (int c = a; c < kParams; ++c)
                    h(a, c) += wa * j[c];
            }
        }
        spread_now = spread(abs_res);
        if (weight_sum < 0.25 * double(n))
            return false;
        for (int a = 0; a < kParams; ++a)
            for (int c = 0; c < a; ++c)
                h(a, c) = h(c, a);
        if (!free_scale)
            h(3, 3) = 1; // keeps the system regular; its step is 0
        cv::Vec<double, kParams> step;
        if (!cv::solve(h, -b, step, cv::DECOMP_CHOLESKY))
            return false;
        const double c = std::cos(pose.angle), s = std::sin(pose.angle);
        pose.x += pose.scale * (c * step[0] - s * step[1]);
        pose.y += pose.scale * (s * step[0] + c * step[1]);
        pose.angle += step[2];
        pose.scale = std::clamp(pose.scale * (1 + step[3]), scale_min, scale_max);
        for (int a = 0; a < kLight; ++a)
            light[a] += step[4 + a];
        const double r = grey.radius * pose.scale;
        last_shift = pose.scale * std::hypot(step[0], step[1]) + r * (std::abs(step[2]) + std::abs(step[3]));
        if (last_shift < 0.1 * kConverged)
            break;
    }
    const double moved = std::hypot(pose.x - start.x, pose.y - start.y)
                         + grey.radius * start.scale * std::abs(pose.angle - start.angle)
                         + grey.radius * std::abs(pose.scale - start.scale);
    if (last_shift > kConverged || moved > kMaxShift * std::max(1.0, start.scale) || light[0] * sign <= 0) {
        pose = start;
        return false;
    }
    return true;
}

} // namespace orv
