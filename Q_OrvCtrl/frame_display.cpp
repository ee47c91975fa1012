#include "frame_display.h"
#include "ui_q_orvctrl.h"

#include "camera_state.h"
#include "ccameraset.h"
#include "display_overlay.h"
#include "h_common_pro.h"
#include "picture_render.h"
#include "picture_status_line.h"
#include "picture_view_transform.h"
#include "q_orvctrl.h"
#include "qcamerainterface.h"
#include "template_learning.h"
#include "template_list_editor.h"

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
    // The status line goes after the overlay, in the corner of the picture
    // that is shown; the labels keep off it.
    const QRect picture = display.view.picture_rect().toAlignedRect() & QRect(QPoint(0, 0), display.pixmap.size());
    if (display.overlay.has_drawing())
        display.overlay.paint(painter, display.view.camera_to_display(), display.pixmap.size(),
                              display.status.area(picture, display.pixmap.width()));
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

// ---- the panel's members for this job ----

void Q_OrvCtrl::set_cam_img(cv::Mat *img)
{
    if (!orv::take_frame(img, *m_cam, m_picture_frozen, m_mat_img, m_frame_shown))
        return;
    if (m_cam->is_frame_matrix(img))
        m_camera_state->frame_shown(m_frame_shown);
    else
        m_camera_state->other_picture_shown();
    orv::show_frame(frame_display(), m_cam_set);
    // The first picture of a size sets the view the region is drawn through.
    if (show_selected_region())
        orv::refresh_display(frame_display());
    // A pointer resting on the picture reads the new frame's pixel.
    if (m_pointer_on_picture)
        read_out_pixel(m_pointer);
}

void Q_OrvCtrl::paintEvent(QPaintEvent *)
{
    if (m_mouse_down)
        ui->label_show_image->setPixmap(*m_pix_show);
}

void Q_OrvCtrl::on_tabWidget_ctrl_currentChanged(int index)
{
    if (index == 0) {
        ui->tabWidget_ctrl->setTabEnabled(1, false);
        // The rebuilt list keeps the template the operator was working on.
        const int row = ui->listView_temp->currentIndex().row();
        show_template_pro_list(m_temp_list);
        if (const QAbstractItemModel *model = ui->listView_temp->model(); model && row >= 0 && row < model->rowCount())
            ui->listView_temp->setCurrentIndex(model->index(row, 0));
    } else if (index == 1) {
        // The record shown becomes the one the page's 保存 writes to.
        const int row = ui->listView_temp->currentIndex().row();
        *m_learning_subject = orv::LearningPageSubject();
        if (row >= 0 && row < m_temp_list.size()) {
            *m_learning_subject = orv::LearningPageSubject{row, m_temp_list[row],
                                                           orv::template_files_fingerprint(m_app_path, row)};
            show_temp_property(m_temp_list[row]);
        }
    }
}
