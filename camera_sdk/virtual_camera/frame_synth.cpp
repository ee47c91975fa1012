/*
 * Prepares the costly parts of a frame in the constructor and leaves render with table lookups and
 * additions. Each picture is padded, converted to raw format and kept; render picks one by frame
 * number, cuts out the window that offset gives, and adds noise. Position and noise are computed
 * from the frame number alone, so frames can be produced in any order. render also updates the
 * cached brightness table, so calls on one object must not overlap.
 */
#include "frame_synth.h"

#include "camera_sdk.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace orv_sdk {

namespace {

constexpr std::size_t kNoiseLength = 1u << 16;
constexpr double kPi = 3.14159265358979323846;

// Channel (blue 0, green 1, red 2) of each pixel of a 2 x 2 Bayer cell.
struct BayerCell {
    int at[2][2];
};

// Indexed by row, then column: RG has red, green above green, blue. An unknown layout is treated
// as RG.
BayerCell bayer_cell(std::int64_t filter)
{
    switch (filter) {
    case ColorFilterBayerGB:
        return {{{1, 0}, {2, 1}}};
    case ColorFilterBayerGR:
        return {{{1, 2}, {0, 1}}};
    case ColorFilterBayerBG:
        return {{{0, 1}, {1, 2}}};
    case ColorFilterBayerRG:
    default:
        return {{{2, 1}, {1, 0}}};
    }
}

cv::Mat to_raw(const cv::Mat &bgr, bool color, std::int64_t filter)
{
    if (!color) {
        cv::Mat grey;
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
        return grey;
    }
    const BayerCell cell = bayer_cell(filter);
    cv::Mat raw(bgr.size(), CV_8UC1);
    for (int y = 0; y < bgr.rows; ++y) {
        const cv::Vec3b *src = bgr.ptr<cv::Vec3b>(y);
        std::uint8_t *dst = raw.ptr<std::uint8_t>(y);
        // The low bits of the coordinates select the position in the cell, so pixel (5, 2) uses
        // row 0, column 1.
        for (int x = 0; x < bgr.cols; ++x)
            dst[x] = src[x][cell.at[y & 1][x & 1]];
    }
    return raw;
}

// Scrambles the bits so that consecutive frame or row numbers give unrelated results.
std::uint64_t mix(std::uint64_t v)
{
    v += 0x9e3779b97f4a7c15ull;
    v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ull;
    v = (v ^ (v >> 27)) * 0x94d049bb133111ebull;
    return v ^ (v >> 31);
}

} // namespace

FrameSynth::FrameSynth(const Options &options, const std::vector<cv::Mat> &pictures)
    : m_options(options)
{
    for (const cv::Mat &picture : pictures) {
        cv::Mat padded;
        // Mirrored borders let the window drift past the picture's edge without showing a blank
        // strip.
        cv::copyMakeBorder(picture, padded, kMargin, kMargin, kMargin, kMargin, cv::BORDER_REFLECT);
        m_raw.push_back(to_raw(padded, options.color, options.color_filter));
    }
    // A row may start at the last index, 65535, and still reads `width` entries, hence the extra
    // length.
    m_noise.assign(kNoiseLength + static_cast<std::size_t>(std::max(0, options.width)), 0);
    if (options.noise > 0.0) {
        cv::RNG rng(0x5e750c);
        for (std::int16_t &n : m_noise)
            n = static_cast<std::int16_t>(std::lround(rng.gaussian(options.noise)));
    }
}

std::size_t FrameSynth::frame_bytes() const
{
    return static_cast<std::size_t>(m_options.width) * static_cast<std::size_t>(m_options.height);
}

cv::Point FrameSynth::offset(std::uint64_t index) const
{
    if (!m_options.drift)
        return {kMargin, kMargin};
    const double t = static_cast<double>(index);
    // The swing of 6 stays inside the margin of 8, so dx runs from 2 to 14; dy runs from 4 to 12.
    // The unequal periods, 150 and 230 frames, keep the path from repeating quickly.
    int dx = kMargin + static_cast<int>(std::lround(6.0 * std::sin(t * 2.0 * kPi / 150.0)));
    int dy = kMargin + static_cast<int>(std::lround(4.0 * std::sin(t * 2.0 * kPi / 230.0 + 1.3)));
    if (m_options.color) {
        // Even shifts keep the colour-filter phase of the window.
        dx &= ~1;
        dy &= ~1;
    }
    return {std::clamp(dx, 0, 2 * kMargin), std::clamp(dy, 0, 2 * kMargin)};
}

void FrameSynth::rebuild_table(double brightness)
{
    // Rounds to nearest and caps at white: at brightness 1.5, 100 becomes 150 and 200 becomes 255.
    for (int v = 0; v < 256; ++v)
        m_table[v] = static_cast<std::int16_t>(std::min(255.0, std::floor(v * brightness + 0.5)));
    m_table_brightness = brightness;
}

void FrameSynth::render(std::uint64_t index, double brightness, std::uint8_t *out)
{
    if (m_raw.empty() || !out)
        return;
    if (brightness != m_table_brightness)
        rebuild_table(brightness);
    const cv::Mat &raw = m_raw[index % m_raw.size()];
    const cv::Point at = offset(index);
    const int w = m_options.width;
    const std::uint64_t seed = mix(index);
    for (int y = 0; y < m_options.height; ++y) {
        const std::uint8_t *src = raw.ptr<std::uint8_t>(y + at.y) + at.x;
        // Each row starts at its own place in the noise table, so the pattern isn't repeated from
        // row to row or frame to frame.
        const std::int16_t *noise = m_noise.data() + (mix(seed + static_cast<std::uint64_t>(y)) % kNoiseLength);
        std::uint8_t *dst = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x) {
            // Summed as int, so noise can go below 0 or above 255 before the clamp instead of
            // wrapping round.
            const int v = m_table[src[x]] + noise[x];
            dst[x] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
}

} // namespace orv_sdk
