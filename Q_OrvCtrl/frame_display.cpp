#include "frame_display.h"

#include "ccameraset.h"
#include "display_overlay.h"
#include "picture_status_line.h"
#include "h_common_pro.h"
#include "qcamerainterface.h"

#include <orv_log.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <opencv2/imgproc.hpp>

namespace orv {

namespace {

const QColor kDimming(0, 0, 0, 110);

cv::Point2f display_to_image_scale(const cv::Mat &img, const CCameraSet &set)
{
    return cv::Point2f(static_cast<float>(img.cols) / static_cast<float>(set.cam_show_w),
                       static_cast<float>(img.rows) / static_cast<float>(set.cam_show_h));
}

} // namespace

bool take_frame(cv::Mat *img, CameraDH &cam, bool picture_frozen, cv::Mat &working, std::uint64_t &frame_shown)
{
    if (!img)
        return false;
    // A frozen picture ignores the camera, not a host's matrix; the check
    // needs no lock.
    if (picture_frozen && cam.is_frame_matrix(img))
        return false;
    switch (cam.take_frame(img, working, frame_shown)) {
    case FrameHandover::Take::copied:
        break;
    case FrameHandover::Take::not_new:
        return false;
    case FrameHandover::Take::other_matrix:
        // A host's matrix, or a driver's matrix of an earlier geometry,
        // which no callback writes any more.
        if (img->empty())
            return false;
        img->copyTo(working);
        break;
    }
    return !working.empty();
}

void show_frame(const FrameDisplay &display, const CCameraSet &set)
{
    try {
        cv::resize(display.working, display.resized, cv::Size(set.cam_show_w, set.cam_show_h), 0, 0,
                   cv::INTER_LINEAR);
    } catch (const cv::Exception &e) {
        // A host may hand in a matrix that OpenCV cannot resize; the
        // exception must not reach Qt's event loop.
        qCDebug(orv_log_panel).noquote() << QStringLiteral("set_cam_img cannot resize: %1").arg(QString::fromStdString(e.msg));
        return;
    }
    display.shown = cvMat2QImage(display.resized);
    show_composed(display);
    // The camera may deliver another size than the settings name: the
    // picture on the display is what a selection is made on.
    display.scale = display_to_image_scale(display.working, set);
    qCDebug(orv_log_panel_frame).noquote() << QStringLiteral("w:%1,h:%2,c:%3")
                                                  .arg(display.working.cols)
                                                  .arg(display.working.rows)
                                                  .arg(display.working.channels());
}

void compose_display(const FrameDisplay &display)
{
    display.pixmap.convertFromImage(display.shown);
    const bool status = display.status.enabled() && !display.status.text().isEmpty();
    if (display.pixmap.isNull() || (!display.overlay.has_drawing() && !status && !display.dimmed))
        return;
    QPainter painter(&display.pixmap);
    // No frame comes any more: the picture says so before anything is read off it.
    if (display.dimmed)
        painter.fillRect(display.pixmap.rect(), kDimming);
    if (display.overlay.has_drawing())
        display.overlay.paint(painter);
    display.status.paint(painter, display.pixmap.rect());
}

void show_composed(const FrameDisplay &display)
{
    compose_display(display);
    display.label.setPixmap(display.pixmap);
}

void refresh_display(const FrameDisplay &display)
{
    if (!display.shown.isNull())
        show_composed(display);
}

void clear_search_result(const FrameDisplay &display)
{
    display.overlay.clear_result();
    refresh_display(display);
}

void show_working_image_unscaled(const FrameDisplay &display, bool grey)
{
    if (grey && display.working.channels() > 1)
        cv::cvtColor(display.working, display.working, cv::COLOR_BGR2GRAY);
    display.shown = cvMat2QImage(display.working);
    display.pixmap.convertFromImage(display.shown);
    display.label.setPixmap(display.pixmap);
}

} // namespace orv
