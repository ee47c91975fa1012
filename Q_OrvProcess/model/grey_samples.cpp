#include "model/grey_samples.h"

#include "model/grey_smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orv {

namespace {

// A cell size near `cell` whose cells can cover `length` pixels with the
// same overhang at both ends.
int symmetric_cell(int length, int cell)
{
    while ((cell - length % cell) % cell % 2 != 0)
        ++cell;
    return cell;
}

} // namespace

GreySamples grey_samples(const cv::Mat &temp, double scale, size_t cap, const cv::Mat &care_distance)
{
    // An image pixel spans 1 / scale template pixels.
    const float keep_out = kGreyKeepOut / float(std::min(scale, 1.0));
    // An image pixel of an instance at `scale` spans 1 / scale template
    // pixels.
    const double sigma = scale < 1 ? std::sqrt(kSmoothing * kSmoothing + kPixelVariance * (1 / (scale * scale) - 1))
                                   : kSmoothing;
    cv::Mat t;
    smooth_grey(temp, sigma, t);
    // Two pixels, and the smoothing's reach, from the cut: the image shows
    // other pixels beyond it.
    const int frame = 2 + int(std::ceil(2.5 * sigma));
    GreySamples out;
    const int w = t.cols - 2 * frame, h = t.rows - 2 * frame;
    if (w <= 0 || h <= 0)
        return out;
    const int cell = std::max(1, int(std::ceil(std::sqrt(double(w) * h / double(std::max<size_t>(cap, 1))))));
    // Cells laid out alike from both sides and ties going to the pixel
    // nearer the centre, so that a mirror-symmetric template keeps
    // symmetric samples: a side of an edge sampled on one side of the
    // template and the other side on the other would turn any difference
    // of blur between template and image into a shift.
    const int cw = symmetric_cell(w, cell), ch = symmetric_cell(h, cell);
    const int x0 = frame - (cw - w % cw) % cw / 2, y0 = frame - (ch - h % ch) % ch / 2;
    const float cx = (t.cols - 1) * 0.5f, cy = (t.rows - 1) * 0.5f;
    for (int by = y0; by < frame + h; by += ch) {
        for (int bx = x0; bx < frame + w; bx += cw) {
            GreySamples::Sample best{0, 0, 0, 0, 0};
            float best_m = -1, best_d = 0;
            for (int y = std::max(by, frame); y < std::min(by + ch, frame + h); ++y) {
                const std::uint16_t *up = t.ptr<std::uint16_t>(y - 1), *row = t.ptr<std::uint16_t>(y),
                                    *down = t.ptr<std::uint16_t>(y + 1);
                const float *distance = care_distance.empty() ? nullptr : care_distance.ptr<float>(y);
                for (int x = std::max(bx, frame); x < std::min(bx + cw, frame + w); ++x) {
                    if (distance && distance[x] <= keep_out)
                        continue;
                    const float gx = 0.5f * kSmoothScale * (float(row[x + 1]) - float(row[x - 1]));
                    const float gy = 0.5f * kSmoothScale * (float(down[x]) - float(up[x]));
                    const float m = gx * gx + gy * gy;
                    const float d = std::abs(float(x) - cx) + std::abs(float(y) - cy);
                    if (m > best_m || (m == best_m && d < best_d)) {
                        best_m = m;
                        best_d = d;
                        best = {float(x) - cx, float(y) - cy, kSmoothScale * float(row[x]), gx, gy};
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

} // namespace orv
