#include "feature_marks.h"

#include "synthetic_scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orv_test {

namespace {

constexpr int kSuper = 8;
constexpr unsigned char kPlate = 70, kMark = 190;

using Polygon = std::vector<cv::Point2d>; // convex, template pixels

// The 8x picture places an edge between two source pixels, every eighth
// of a template pixel: edges of boxes are put there, so that the point
// computed from them is where the picture shows it.
double snap(double v)
{
    return (std::round(v * kSuper + 3) - 3) / kSuper;
}

// Edges already snapped.
Polygon box(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// A bar of `length` and `width` centred at `c`, along `deg` degrees.
Polygon bar(cv::Point2d c, double deg, double length, double width)
{
    const double a = deg * CV_PI / 180.0;
    const cv::Point2d u(std::cos(a) * length / 2, std::sin(a) * length / 2);
    const cv::Point2d v(-std::sin(a) * width / 2, std::cos(a) * width / 2);
    return {c - u - v, c + u - v, c + u + v, c - u + v};
}

cv::Rect2d bounds(const Polygon &p)
{
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const cv::Point2d &v : p) {
        x0 = std::min(x0, v.x);
        y0 = std::min(y0, v.y);
        x1 = std::max(x1, v.x);
        y1 = std::max(y1, v.y);
    }
    return cv::Rect2d(x0, y0, x1 - x0, y1 - y0);
}

bool inside(const Polygon &p, const cv::Point2d &q)
{
    int sign = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const cv::Point2d a = p[i], b = p[(i + 1) % p.size()];
        const double c = (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
        const int s = c > 0 ? 1 : (c < 0 ? -1 : 0);
        if (s != 0 && sign != 0 && s != sign)
            return false;
        if (s != 0)
            sign = s;
    }
    return true;
}

// Source pixel s has its centre at template position (s - 3.5) / 8.
void fill(cv::Mat &source8, const Polygon &p)
{
    const cv::Rect2d b = bounds(p);
    const double x0 = b.x, y0 = b.y, x1 = b.x + b.width, y1 = b.y + b.height;
    const int sx0 = std::max(0, int(std::floor(x0 * kSuper + 3.5)));
    const int sy0 = std::max(0, int(std::floor(y0 * kSuper + 3.5)));
    const int sx1 = std::min(source8.cols - 1, int(std::ceil(x1 * kSuper + 3.5)));
    const int sy1 = std::min(source8.rows - 1, int(std::ceil(y1 * kSuper + 3.5)));
    for (int y = sy0; y <= sy1; ++y) {
        unsigned char *row = source8.ptr<unsigned char>(y);
        for (int x = sx0; x <= sx1; ++x)
            if (inside(p, cv::Point2d((x - 3.5) / kSuper, (y - 3.5) / kSuper)))
                row[x] = kMark;
    }
}

} // namespace

MarkSource make_mark_source(Mark kind, int size, int margin_change)
{
    const double M = size;
    const int margin = 6 + size / 5 + margin_change;
    const cv::Size templ(size + 2 * margin, size + 2 * margin - size / 10);
    const cv::Point2d centre((templ.width - 1) * 0.5, (templ.height - 1) * 0.5);
    // The mark sits off the template's centre by the same amount whatever
    // the margin: the template's centre moves with the margin.
    const cv::Point2d m = centre + cv::Point2d(0.06 * M, -0.04 * M);
    std::vector<Polygon> polygons;
    MarkSource out;
    switch (kind) {
    case Mark::corner: {
        // An L opening up and left: its outer vertex is the point.
        const double vx = snap(m.x + 0.2 * M), vy = snap(m.y + 0.2 * M), w = snap(0.25 * M) - snap(0);
        polygons = {box(snap(m.x - 0.5 * M), vy - w, vx, vy), box(vx - w, snap(m.y - 0.5 * M), vx, vy)};
        out.point = cv::Point2d(vx, vy);
        break;
    }
    case Mark::facing_corners: {
        const double g = 0.06 * M, w = snap(0.2 * M) - snap(0);
        const cv::Point2d v1(snap(m.x - g), snap(m.y - g)), v2(snap(m.x + g), snap(m.y + g));
        polygons = {box(snap(m.x - 0.5 * M), v1.y - w, v1.x, v1.y), box(v1.x - w, snap(m.y - 0.5 * M), v1.x, v1.y),
                    box(v2.x, v2.y, snap(m.x + 0.5 * M), v2.y + w), box(v2.x, v2.y, v2.x + w, snap(m.y + 0.5 * M))};
        out.point = 0.5 * (v1 + v2);
        break;
    }
    case Mark::h: {
        const double left = snap(m.x - 0.5 * M), right = snap(m.x + 0.5 * M), w = snap(0.18 * M) - snap(0);
        const double top = snap(m.y - 0.5 * M), bottom = snap(m.y + 0.5 * M);
        const double bar_top = snap(m.y), bar_bottom = snap(m.y + 0.16 * M);
        polygons = {box(left, top, left + w, bottom), box(right - w, top, right, bottom),
                    box(left + w / 2, bar_top, right - w / 2, bar_bottom)};
        out.point = cv::Point2d(0.5 * (left + right), 0.5 * (bar_top + bar_bottom));
        break;
    }
    case Mark::cross: {
        // Half the width on the grid too.
        const double w = std::round(0.16 * M * kSuper / 2) * 2 / kSuper, vx = snap(m.x - 0.1 * M), hy = snap(m.y);
        polygons = {box(snap(m.x - 0.5 * M), hy - w / 2, snap(m.x + 0.5 * M), hy + w / 2),
                    box(vx - w / 2, snap(m.y - 0.5 * M), vx + w / 2, snap(m.y + 0.5 * M))};
        out.point = cv::Point2d(vx, hy);
        break;
    }
    case Mark::x: {
        const cv::Point2d p = m + cv::Point2d(0.03 * M, 0.02 * M);
        // Bars unlike in length and width: no turn but a half turn maps
        // the X onto itself.
        polygons = {bar(p, 30, M, 0.14 * M), bar(p, -45, 0.75 * M, 0.1 * M)};
        out.point = p;
        break;
    }
    case Mark::disc: {
        Polygon circle;
        for (int k = 0; k < 256; ++k)
            circle.push_back(m + 0.4 * M * cv::Point2d(std::cos(k * CV_PI / 128), std::sin(k * CV_PI / 128)));
        polygons = {circle};
        out.point = m;
        break;
    }
    }
    out.source8 = cv::Mat(templ.height * kSuper, templ.width * kSuper, CV_8U, cv::Scalar(kPlate));
    out.extent = bounds(polygons.front());
    for (const Polygon &p : polygons) {
        fill(out.source8, p);
        out.extent |= bounds(p);
    }
    return out;
}

double occlusion_hiding(const MarkSource &mark, double share, HiddenSide side)
{
    // Template pixel u spans u - 0.5 .. u + 0.5.
    const double width = mark.source8.cols / kSuper, height = mark.source8.rows / kSuper;
    switch (side) {
    case HiddenSide::top: return (mark.extent.y + share * mark.extent.height + 0.5) / height;
    case HiddenSide::right: return (width - 0.5 - mark.extent.br().x + share * mark.extent.width) / width;
    default: break;
    }
    return (mark.extent.x + share * mark.extent.width + 0.5) / width;
}

cv::Point2d point_in_scene(const MarkSource &mark, const SceneSpec &spec)
{
    const cv::Point2d c((mark.source8.cols / kSuper - 1) * 0.5, (mark.source8.rows / kSuper - 1) * 0.5);
    const double a = spec.angle_deg * CV_PI / 180.0;
    const cv::Point2d d = mark.point - c;
    return spec.centre + spec.scale * cv::Point2d(std::cos(a) * d.x - std::sin(a) * d.y,
                                                  std::sin(a) * d.x + std::cos(a) * d.y);
}

} // namespace orv_test
