#include "frame_display.h"

#include "ccameraset.h"
#include "display_overlay.h"
#include "picture_status_line.h"
#include "h_common_pro.h"
#include "picture_render.h"
#include "picture_status_line.h"
#include "picture_view_transform.h"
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

// The status line's zoom: display pixels per camera pixel, in percent.
QString zoom_text(const PictureViewTransform &view)
{
    const QString percent = QString::number(qRound(view.scale() * 100));
    return view.at_fit() ? QStringLiteral("zoom fit %1%").arg(percent) : QStringLiteral("zoom %1%").arg(percent);
}

// Renders the working image through the view into the shown image; false
// for a matrix OpenCV cannot handle, which is logged.
bool render(const FrameDisplay &display)
{
    try {
        render_picture(display.working, display.view, display.resized);
    } catch (const cv::Exception &e) {
        // A host may hand in a matrix that OpenCV cannot resize; the
        // exception must not reach Qt's event loop.
        qCDebug(orv_log_panel).noquote() << QStringLiteral("set_cam_img cannot resize: %1").arg(QString::fromStdString(e.msg));
        return false;
    }
    display.shown = cvMat2QImage(display.resized);
    display.status.set_segment(QStringLiteral("zoom"), zoom_text(display.view));
    const float per_display = static_cast<float>(1.0 / display.view.scale());
    display.scale = cv::Point2f(per_display, per_display);
    return true;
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
    display.view.set_view(QRect(0, 0, set.cam_show_w, set.cam_show_h));
    display.view.set_picture(QSize(display.working.cols, display.working.rows));
    if (!render(display))
        return;
    show_composed(display);
    qCDebug(orv_log_panel_frame).noquote() << QStringLiteral("w:%1,h:%2,c:%3")
                                                  .arg(display.working.cols)
                                                  .arg(display.working.rows)
                                                  .arg(display.working.channels());
}

void show_view(const FrameDisplay &display)
{
    if (display.shown.isNull() || display.working.empty())
        return;
    if (render(display))
        show_composed(display);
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
        display.overlay.paint(painter, display.view.camera_to_display(), display.pixmap.size());
    // After the overlay, in the corner of the picture that is shown.
    const QRect picture = display.view.picture_rect().toAlignedRect() & QRect(QPoint(0, 0), display.pixmap.size());
    display.status.paint(painter, picture);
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

void show_working_image(const FrameDisplay &display, const CCameraSet &set, bool grey)
{
    if (grey && display.working.channels() > 1)
        cv::cvtColor(display.working, display.working, cv::COLOR_BGR2GRAY);
    show_frame(display, set);
}

} // namespace orv
