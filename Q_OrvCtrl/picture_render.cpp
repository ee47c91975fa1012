#include "picture_render.h"

#include "picture_view_transform.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <vector>

namespace orv {

namespace {

// For each display column (row) of the view, the camera column (row) it
// shows, -1 for a bar: the same arithmetic as camera_pixel.
std::vector<int> source_indices(int view_start, int view_length, double origin, double scale, int picture_length)
{
    std::vector<int> out(static_cast<size_t>(view_length));
    for (int i = 0; i < view_length; ++i) {
        const int c = int(std::floor((view_start + i + 0.5 - origin) / scale));
        out[static_cast<size_t>(i)] = c >= 0 && c < picture_length ? c : -1;
    }
    return out;
}

// Display rows that show the same camera row as the one above are copies
// of it; at 1:1 a row is one run of camera pixels.
template <typename Pixel>
void copy_rows(const cv::Mat &camera, const std::vector<int> &cols, const std::vector<int> &rows, cv::Mat &display)
{
    int first = 0;
    while (first < display.cols && cols[static_cast<size_t>(first)] < 0)
        ++first;
    int last = display.cols - 1;
    while (last >= first && cols[static_cast<size_t>(last)] < 0)
        --last;
    if (first > last)
        return;
    const bool one_to_one = cols[static_cast<size_t>(last)] - cols[static_cast<size_t>(first)] == last - first;
    for (int y = 0; y < display.rows; ++y) {
        const int r = rows[static_cast<size_t>(y)];
        if (r < 0)
            continue;
        Pixel *dst = display.ptr<Pixel>(y);
        if (y > 0 && rows[static_cast<size_t>(y - 1)] == r) {
            std::memcpy(dst + first, display.ptr<Pixel>(y - 1) + first, sizeof(Pixel) * size_t(last - first + 1));
            continue;
        }
        const Pixel *src = camera.ptr<Pixel>(r);
        if (one_to_one) {
            std::memcpy(dst + first, src + cols[static_cast<size_t>(first)], sizeof(Pixel) * size_t(last - first + 1));
            continue;
        }
        for (int x = first; x <= last; ++x)
            dst[x] = src[cols[static_cast<size_t>(x)]];
    }
}

void nearest(const cv::Mat &camera, const PictureViewTransform &view, cv::Mat &display)
{
    const QRect v = view.view();
    const QPointF origin = view.picture_rect().topLeft();
    const std::vector<int> cols = source_indices(v.x(), v.width(), origin.x(), view.scale(), camera.cols);
    const std::vector<int> rows = source_indices(v.y(), v.height(), origin.y(), view.scale(), camera.rows);
    switch (camera.elemSize()) {
    case 1:
        copy_rows<uchar>(camera, cols, rows, display);
        break;
    case 3:
        copy_rows<cv::Vec3b>(camera, cols, rows, display);
        break;
    case 4:
        copy_rows<cv::Vec4b>(camera, cols, rows, display);
        break;
    default:
        for (int y = 0; y < display.rows; ++y)
            for (int x = 0; x < display.cols; ++x)
                if (rows[size_t(y)] >= 0 && cols[size_t(x)] >= 0)
                    std::memcpy(display.ptr(y, x), camera.ptr(rows[size_t(y)], cols[size_t(x)]), camera.elemSize());
    }
}

} // namespace

void render_picture(const cv::Mat &camera, const PictureViewTransform &view, cv::Mat &display)
{
    const QRect v = view.view();
    display.create(v.height(), v.width(), camera.type());
    // Bars only where the picture leaves the view uncovered.
    if (camera.empty() || v.isEmpty() || !view.picture_rect().contains(QRectF(v)))
        display.setTo(cv::Scalar::all(kBarGrey));
    if (camera.empty() || v.isEmpty())
        return;
    const double s = view.scale();
    if (s >= 1) {
        nearest(camera, view, display);
        return;
    }
    const QRectF on_display = view.picture_rect().translated(-v.topLeft());
    if (view.at_fit()) {
        // The whole picture, reduced into the display pixels whose centres
        // it covers, between the bars.
        const auto first = [](double start) { return int(std::ceil(start - 0.5)); };
        const cv::Rect place(cv::Point(first(on_display.left()), first(on_display.top())),
                             cv::Point(first(on_display.right()), first(on_display.bottom())));
        if (place.area() > 0 && (place & cv::Rect(0, 0, display.cols, display.rows)) == place) {
            cv::Mat target = display(place);
            cv::resize(camera, target, place.size(), 0, 0, cv::INTER_LINEAR);
            return;
        }
    }
    // Display pixel centre x + 0.5 shows camera point (x + 0.5 - origin) / s,
    // which OpenCV, with pixel centres at whole numbers, names 0.5 less.
    const cv::Matx23d to_camera(1 / s, 0, (0.5 - on_display.x()) / s - 0.5, 0, 1 / s,
                                (0.5 - on_display.y()) / s - 0.5);
    cv::warpAffine(camera, display, to_camera, display.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_CONSTANT, cv::Scalar::all(kBarGrey));
}

} // namespace orv
