#include "drawn_objects.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace orv_test {

namespace {

constexpr int kSuper = 8;

struct Greys
{
    int plate, part, hole;
};

Greys greys(PartShade shade, cv::RNG &rng)
{
    if (shade == PartShade::binary)
        return {0, 255, 0};
    const int plate = rng.uniform(90, 140);
    return {plate, std::min(250, plate + rng.uniform(60, 110)), std::max(5, plate - rng.uniform(50, 80))};
}

// A slot: a bar with round ends from a to b.
void slot(cv::Mat &img, cv::Point a, cv::Point b, int radius, int grey)
{
    cv::line(img, a, b, cv::Scalar(grey), 2 * radius, cv::LINE_AA);
    cv::circle(img, a, radius, cv::Scalar(grey), cv::FILLED, cv::LINE_AA);
    cv::circle(img, b, radius, cv::Scalar(grey), cv::FILLED, cv::LINE_AA);
}

} // namespace

cv::Mat make_part_source(cv::Size templ, PartShade shade, std::uint64_t seed)
{
    cv::RNG rng(seed * 6151 + 7);
    const Greys g = greys(shade, rng);
    const int w = templ.width * kSuper, h = templ.height * kSuper;
    cv::Mat img(h, w, CV_8U, cv::Scalar(g.plate));
    auto at = [&](double fx, double fy) { return cv::Point(int(fx * w), int(fy * h)); };
    const int unit = std::min(w, h);

    // The body: a rectangle inset from the template's border, with a
    // rectangular notch cut into one corner so that no turn maps it onto
    // itself.
    const cv::Point tl = at(rng.uniform(0.10, 0.16), rng.uniform(0.10, 0.16));
    const cv::Point br = at(rng.uniform(0.84, 0.90), rng.uniform(0.84, 0.90));
    cv::rectangle(img, tl, br, cv::Scalar(g.part), cv::FILLED, cv::LINE_AA);
    const cv::Point notch(int(tl.x + rng.uniform(0.25, 0.4) * (br.x - tl.x)),
                          int(tl.y + rng.uniform(0.3, 0.45) * (br.y - tl.y)));
    cv::rectangle(img, tl - cv::Point(kSuper, kSuper), notch, cv::Scalar(g.plate), cv::FILLED, cv::LINE_AA);
    // A small notch in the opposite edge.
    const int nx = int(br.x - rng.uniform(0.2, 0.35) * (br.x - tl.x));
    cv::rectangle(img, cv::Point(nx, br.y - int(0.12 * unit)), cv::Point(nx + int(0.1 * unit), br.y + kSuper),
                  cv::Scalar(g.plate), cv::FILLED, cv::LINE_AA);
    // A slot along the body and a round hole.
    const int r = std::max(kSuper, int(rng.uniform(0.05, 0.08) * unit));
    const cv::Point s0 = at(rng.uniform(0.45, 0.55), rng.uniform(0.25, 0.35));
    slot(img, s0, s0 + cv::Point(int(rng.uniform(0.15, 0.25) * w), 0), r, g.hole);
    cv::circle(img, at(rng.uniform(0.25, 0.35), rng.uniform(0.62, 0.72)), int(1.3 * r), cv::Scalar(g.hole),
               cv::FILLED, cv::LINE_AA);
    return img;
}

cv::Mat make_fiducial_source(cv::Size templ, Fiducial kind, PartShade shade)
{
    cv::RNG rng(std::uint64_t(kind) * 101 + 3);
    const Greys g = greys(shade, rng);
    const int w = templ.width * kSuper, h = templ.height * kSuper;
    cv::Mat img(h, w, CV_8U, cv::Scalar(g.plate));
    // Each 8x pixel is in or out by its centre's offset from the picture's
    // exact centre, so the drawing is mirror-symmetric to the last pixel.
    const double cx = (w - 1) * 0.5, cy = (h - 1) * 0.5;
    const double side = std::min(w, h);
    auto paint = [&](int grey, auto inside) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (inside(std::abs(x - cx), std::abs(y - cy)))
                    img.at<std::uint8_t>(y, x) = std::uint8_t(grey);
    };
    auto box = [](double half_w, double half_h) {
        return [=](double dx, double dy) { return dx <= half_w && dy <= half_h; };
    };
    switch (kind) {
    case Fiducial::cross:
        paint(g.part, box(0.38 * side, 0.09 * side));
        paint(g.part, box(0.09 * side, 0.38 * side));
        break;
    case Fiducial::disc: {
        const double r = 0.36 * side;
        paint(g.part, [=](double dx, double dy) { return dx * dx + dy * dy <= r * r; });
        break;
    }
    case Fiducial::square_in_square:
        paint(g.part, box(0.38 * side, 0.38 * side));
        paint(g.hole, box(0.2 * side, 0.2 * side));
        break;
    }
    return img;
}

} // namespace orv_test
