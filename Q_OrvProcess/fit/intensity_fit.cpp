#include "fit/intensity_fit.h"

#include "fit/bounded_step.h"
#include "model/grey_smoothing.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orv {

namespace {

constexpr int kMaxIterations = 6;
// Tukey's constant for 95 % efficiency on Gaussian residuals.
constexpr float kTukey = 4.685f;
// Residual spread never taken below a grey level: an exact copy would
// otherwise weigh its last rounding errors as outliers.
constexpr float kMinSpread = 1.f;
// The error of the shape fit's pose a start allows for, the largest
// movement of a template point from it that a fit may make (a faint, small
// template's edges leave its pose that uncertain), and the step below which
// the fit counts as converged, in image pixels.
constexpr double kMaxShift = 0.5;
constexpr double kMaxMove = 1.0;
constexpr double kConverged = 0.01;

// The smoothing (pixels) that makes an image of an instance `scale` times
// the template's size as blurred, measured in template pixels, as the
// template under the common smoothing: an image pixel spans 1 / scale
// template pixels. Below the common smoothing for smaller instances.
double image_smoothing(double scale)
{
    return std::sqrt(std::max(0.0, kPixelVariance * scale * scale - 1.0 / 12));
}

// Tukey's weight of residual `r` where kTukey * sqrt(`tolerance2`) is
// the cut.
float tukey_weight(float r, float tolerance2)
{
    const float u2 = r * r / (kTukey * kTukey * tolerance2);
    if (u2 >= 1)
        return 0;
    const float v = 1 - u2;
    return v * v;
}

// Median of `v` (reordered); 0 when empty.
float median(std::vector<float> &v)
{
    if (v.empty())
        return 0;
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + long(mid), v.end());
    return v[mid];
}

// Robust spread of residuals (1.4826 times the median absolute value),
// never below kMinSpread. Reorders `abs_res`.
float spread(std::vector<float> &abs_res)
{
    return std::max(kMinSpread, 1.4826f * median(abs_res));
}

// Grey level of a smoothed picture at (x, y) by cubic convolution (Keys,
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
        const std::uint16_t *row = img.ptr<std::uint16_t>(y0 - 1 + j) + x0 - 1;
        sum += wy[j] * (wx[0] * float(row[0]) + wx[1] * float(row[1]) + wx[2] * float(row[2]) + wx[3] * float(row[3]));
    }
    out = sum * kSmoothScale;
    return true;
}

} // namespace

bool fit_grey(const cv::Mat &image, const GreySamples &grey, int sign, bool free_scale, double scale_min,
              double scale_max, Pose &pose, double angle_min, double angle_max)
{
    const std::vector<GreySamples::Sample> &samples = grey.samples;
    const size_t n = samples.size();
    if (n < 16)
        return false;
    const Pose start = pose;
    // Instances smaller than kSmoothedBelow meet samples smoothed to their
    // size; the others an image smoothed to the template's.
    const double sigma = start.scale < kSmoothedBelow ? kSmoothing : image_smoothing(start.scale);
    // How far a pixel weighs in a smoothed sample by more than a few per cent.
    const int blur_reach = std::max(2, int(std::ceil(2 * sigma)));
    const int reach = int(std::ceil(grey.radius * start.scale + kMaxShift)) + 2 * blur_reach + 2;
    const cv::Rect roi = cv::Rect(int(start.x) - reach, int(start.y) - reach, 2 * reach + 1, 2 * reach + 1)
                         & cv::Rect(0, 0, image.cols, image.rows);
    if (roi.width < 2 || roi.height < 2)
        return false;
    // An instance larger than the template shows detail finer than a
    // template pixel: smoothed away, as the template never saw it.
    cv::Mat img;
    smooth_grey(image(roi), sigma, img);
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

    // The light: a gain, an offset and a slope across the template (an
    // uneven illumination). Residuals are judged against the noise and
    // against what the pose's remaining error makes of a sample's gradient,
    // so that at the start an edge a few tenths of a pixel off is no
    // outlier, a hidden flat area is.
    double gain = sign, offset = 0, slope_x = 0, slope_y = 0;
    float spread_now = 0, off2 = float(kMaxShift * kMaxShift / (start.scale * start.scale));
    auto residual = [&](size_t i) {
        const GreySamples::Sample &q = samples[i];
        return values[i] - float(gain) * q.value - float(offset) - float(slope_x) * q.x - float(slope_y) * q.y;
    };
    auto tolerance2 = [&](const GreySamples::Sample &q) {
        return spread_now * spread_now + float(gain * gain) * off2 * (q.gx * q.gx + q.gy * q.gy);
    };
    auto residual_spread = [&]() {
        abs_res.clear();
        for (size_t i = 0; i < n; ++i)
            if (usable[i])
                abs_res.push_back(std::abs(residual(i)));
        return spread(abs_res);
    };

    // The light at the start, robustly: the pose is nearly right, so most
    // samples already agree. First from medians and spreads about them,
    // which a hidden part shifts little, then by weighted least squares.
    {
        std::vector<float> image_values, template_values;
        for (size_t i = 0; i < n; ++i) {
            if (usable[i]) {
                image_values.push_back(values[i]);
                template_values.push_back(samples[i].value);
            }
        }
        const float image_mid = median(image_values), template_mid = median(template_values);
        for (float &v : image_values)
            v = std::abs(v - image_mid);
        for (float &v : template_values)
            v = std::abs(v - template_mid);
        const float image_spread = median(image_values), template_spread = median(template_values);
        if (template_spread <= 0)
            return false;
        gain = sign * std::max(image_spread, 1e-3f) / template_spread;
        offset = image_mid - gain * template_mid;
        spread_now = residual_spread();
    }
    for (int round = 0; round < 3; ++round) {
        cv::Matx44d h = cv::Matx44d::zeros();
        cv::Vec4d b(0, 0, 0, 0);
        for (size_t i = 0; i < n; ++i) {
            if (!usable[i])
                continue;
            const GreySamples::Sample &q = samples[i];
            const double w = tukey_weight(residual(i), tolerance2(q));
            const double t[4] = {q.value, 1, q.x, q.y};
            for (int r = 0; r < 4; ++r) {
                b[r] += w * t[r] * values[i];
                for (int c = 0; c < 4; ++c)
                    h(r, c) += w * t[r] * t[c];
            }
        }
        cv::Vec4d light;
        if (!cv::solve(h, b, light, cv::DECOMP_CHOLESKY))
            return false;
        gain = light[0];
        offset = light[1];
        slope_x = light[2];
        slope_y = light[3];
        spread_now = residual_spread();
    }
    if (gain * sign <= 0)
        return false;

    // Pose (translation in template pixels, angle, relative scale), then
    // the light; sums four at a time.
    constexpr int kParams = 8;
    double last_shift = 1e9;
    for (int it = 0; it < kMaxIterations; ++it) {
        if (it > 0 && sample_at(pose) < n / 2)
            return false;
        // Float sums over at most a few thousand terms of like size: precise
        // enough.
        float hs[kParams][kParams] = {};
        float bs[kParams] = {};
#if CV_SIMD128
        cv::v_float32x4 acc[2 * kParams + 2];
        for (cv::v_float32x4 &v : acc)
            v = cv::v_setzero_f32();
#endif
        const float g = float(gain);
        abs_res.clear();
        double weight_sum = 0;
        for (size_t i = 0; i < n; ++i) {
            if (!usable[i])
                continue;
            const GreySamples::Sample &q = samples[i];
            const float r = residual(i);
            abs_res.push_back(std::abs(r));
            const float w = tukey_weight(r, tolerance2(q));
            if (w <= 0)
                continue;
            weight_sum += w;
            // Residual change per parameter.
            const float j[kParams] = {g * q.gx, g * q.gy, g * (q.x * q.gy - q.y * q.gx),
                                      free_scale ? g * (q.x * q.gx + q.y * q.gy) : 0.f, -q.value, -1.f, -q.x, -q.y};
#if CV_SIMD128
            const cv::v_float32x4 lo = cv::v_load(j), hi = cv::v_load(j + 4);
            for (int a = 0; a < kParams; ++a) {
                const cv::v_float32x4 wa = cv::v_setall_f32(w * j[a]);
                acc[2 * a] = cv::v_fma(wa, lo, acc[2 * a]);
                acc[2 * a + 1] = cv::v_fma(wa, hi, acc[2 * a + 1]);
            }
            const cv::v_float32x4 wr = cv::v_setall_f32(w * r);
            acc[2 * kParams] = cv::v_fma(wr, lo, acc[2 * kParams]);
            acc[2 * kParams + 1] = cv::v_fma(wr, hi, acc[2 * kParams + 1]);
#else
            for (int a = 0; a < kParams; ++a) {
                const float wa = w * j[a];
                bs[a] += wa * r;
                for (int c = 0; c < kParams; ++c)
                    hs[a][c] += wa * j[c];
            }
#endif
        }
#if CV_SIMD128
        for (int a = 0; a < kParams; ++a) {
            cv::v_store(hs[a], acc[2 * a]);
            cv::v_store(hs[a] + 4, acc[2 * a + 1]);
        }
        cv::v_store(bs, acc[2 * kParams]);
        cv::v_store(bs + 4, acc[2 * kParams + 1]);
#endif
        spread_now = spread(abs_res);
        if (weight_sum < 0.25 * double(n))
            return false;
        cv::Matx<double, kParams, kParams> h;
        cv::Vec<double, kParams> b;
        for (int a = 0; a < kParams; ++a) {
            b[a] = -bs[a];
            for (int c = 0; c < kParams; ++c)
                h(a, c) = hs[a][c];
        }
        if (!free_scale)
            h(3, 3) = 1; // keeps the system regular; its step is 0
        cv::Vec<double, kParams> step;
        if (!solve_within(h, b, 2, pose.angle, angle_min, angle_max, step))
            return false;
        const double c = std::cos(pose.angle), s = std::sin(pose.angle);
        pose.x += pose.scale * (c * step[0] - s * step[1]);
        pose.y += pose.scale * (s * step[0] + c * step[1]);
        pose.angle += step[2];
        pose.scale = std::clamp(pose.scale * (1 + step[3]), scale_min, scale_max);
        gain += step[4];
        offset += step[5];
        slope_x += step[6];
        slope_y += step[7];
        const double r = grey.radius * pose.scale;
        last_shift = pose.scale * std::hypot(step[0], step[1]) + r * (std::abs(step[2]) + std::abs(step[3]));
        const double left = std::max(last_shift, 0.5 * kConverged) / pose.scale;
        off2 = float(left * left);
        if (last_shift < 0.5 * kConverged)
            break;
    }
    const double moved = std::hypot(pose.x - start.x, pose.y - start.y)
                         + grey.radius * start.scale * std::abs(pose.angle - start.angle)
                         + grey.radius * std::abs(pose.scale - start.scale);
    if (last_shift > kConverged || moved > kMaxMove * std::max(1.0, start.scale) || gain * sign <= 0) {
        pose = start;
        return false;
    }
    return true;
}

} // namespace orv
