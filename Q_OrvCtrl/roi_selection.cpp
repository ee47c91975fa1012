/*
 * Turns the panel's mouse and wheel events into a rectangle in camera pixels and cuts that
 * rectangle out of an image. A drag runs through arm, press, drag and finish in that order, and
 * the flags in the selection make a step that comes out of turn do nothing. The camera rectangle
 * is the one that counts: the display rectangle is derived from it again after each drag step and
 * each change of view. The panel's handlers choose which selection receives an event, the armed
 * option drag or the learning ROI, and then redraw and update the readouts.
 */
#include "roi_selection.h"
#include "ui_q_orvctrl.h"

#include "display_overlay.h"
#include "frame_display.h"
#include "info_line.h"
#include "picture_status_line.h"
#include "picture_view_transform.h"
#include "q_orvctrl.h"
#include "search_options_panel.h"

#include <orv_log.h>

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace orv {

namespace {

constexpr int kGrid = 4;

// The second argument of contains() leaves out the border, so a press on the outermost row or
// column of the display starts nothing.
bool inside_display(const QPoint &pos)
{
    return kDisplayRect.contains(pos, true);
}

bool snapped(const PictureViewTransform &view)
{
    // At exactly 1:1 nothing snaps; the grid applies only when a display pixel covers more than
    // one camera pixel.
    return view.scale() < 1;
}

QPoint snap(const QPoint &p, const PictureViewTransform &view)
{
    // Integer division drops the remainder: 103 / 4 * 4 gives 100, so a point moves left and up to
    // its grid line, never right or down.
    return snapped(view) ? QPoint(p.x() / kGrid * kGrid, p.y() / kGrid * kGrid) : p;
}

// The camera pixel under `pos`, held inside the picture. The last column
// and row stay out: a rectangle reaching them is refused by the cut.
QPoint corner_at(const PictureViewTransform &view, const QPoint &pos)
{
    const QPoint c = view.camera_pixel(pos);
    const QSize size = view.picture();
    // Clamping comes before snapping, so the snapped corner stays inside too: in a picture 640
    // wide the limit is 638, which snaps to 636. The inner max keeps the upper bound from going
    // below 0 for a picture under two pixels wide, since std::clamp is undefined when its bounds
    // are crossed.
    return snap(QPoint(std::clamp(c.x(), 0, std::max(0, size.width() - 2)),
                       std::clamp(c.y(), 0, std::max(0, size.height() - 2))),
                view);
}

// The press corner and `corner` span the rectangle whatever the direction
// of the drag; `shorten` pulls the far edges in by one pixel.
void set_roi_from_drag(const RoiSelection &selection, const QPoint &corner, int shorten)
{
    const QPoint &press = selection.press;
    const QPoint top_left(std::min(press.x(), corner.x()), std::min(press.y(), corner.y()));
    const QPoint bottom_right(std::max(press.x(), corner.x()) - shorten, std::max(press.y(), corner.y()) - shorten);
    // QRect's corners are inclusive. A press at x 100 and a corner at x 140 make a width of 41
    // with `shorten` 0, and 40 with `shorten` 1. The camera rectangle has to be set before
    // follow_view, which reads it.
    selection.camera = QRect(top_left, bottom_right);
    follow_view(selection);
    selection.overlay.show_roi(selection.camera);
}

// The bound is strict on the right and bottom: a rectangle touching the last
// column or row is refused. Written so that no sum can overflow.
bool fits_strictly(const cv::Rect &rc, const cv::Mat &img)
{
    // The comparisons with img.cols and img.rows come before the subtractions, so the differences
    // are positive. With 640 columns and x 600, a width of 39 passes and 40 is refused. An empty
    // image refuses every rectangle.
    return rc.x >= 0 && rc.y >= 0 && rc.width >= 1 && rc.height >= 1 && rc.x < img.cols
        && rc.y < img.rows && rc.width < img.cols - rc.x && rc.height < img.rows - rc.y;
}

} // namespace

// With inclusive corners the reset rectangles measure 1 x 1 and are not empty, so `ok`, not
// isEmpty(), tells that nothing has been dragged yet.
void arm_selection(const RoiSelection &selection)
{
    selection.rc.setTopLeft(QPoint(0, 0));
    selection.rc.setBottomRight(QPoint(0, 0));
    selection.camera = QRect(QPoint(0, 0), QPoint(0, 0));
    selection.press = QPoint(0, 0);
    selection.select_on = true;
    selection.ok = false;
    selection.overlay.hide_roi();
}

void press_selection(const RoiSelection &selection, const QPoint &pos, Qt::MouseButton button, bool select_checked)
{
    if (!inside_display(pos) || !selection.view.shows_picture(pos) || !select_checked || button != Qt::LeftButton)
        return;
    selection.mouse_down = true;
    // Held in camera pixels, so a zoom or pan in the middle of the drag leaves this corner on the
    // same spot of the picture.
    selection.press = snap(selection.view.camera_pixel(pos), selection.view);
    // moveTopLeft keeps the size, 1 x 1 after arming. The display rectangle and the overlay wait
    // for the first move.
    selection.camera.moveTopLeft(selection.press);
}

bool drag_selection(const RoiSelection &selection, const QPoint &pos)
{
    // Finishing clears both flags, so later moves are ignored until the selection is armed and
    // pressed again.
    if (!selection.select_on || !selection.mouse_down)
        return false;
    set_roi_from_drag(selection, corner_at(selection.view, pos), 0);
    selection.ok = true;
    return true;
}

bool finish_selection(const RoiSelection &selection, const QPoint &pos, Qt::MouseButton button, bool select_checked)
{
    if (!select_checked || !selection.select_on || !selection.mouse_down || button != Qt::LeftButton)
        return false;
    // The rectangle is worked out afresh from the release point. Below 1:1, a press at 100 and a
    // release at 143 give a corner of 140 and a right edge of 139, 40 pixels wide. `ok` is not
    // raised here: a click without a move leaves it as arming set it.
    set_roi_from_drag(selection, corner_at(selection.view, pos), snapped(selection.view) ? 1 : 0);
    // A rectangle without width or height cannot be cut.
    if (selection.camera.isEmpty())
        selection.ok = false;
    selection.mouse_down = false;
    selection.select_on = false;
    return true;
}

void follow_view(const RoiSelection &selection)
{
    // toAlignedRect rounds outward, so the shown box covers the whole selection. An empty
    // rectangle keeps its mapped position with size zero instead of being rounded up to something
    // visible.
    selection.rc = selection.camera.isEmpty() ? QRect(selection.view.display_rect(selection.camera).topLeft().toPoint(),
                                                      QSize(0, 0))
                                              : selection.view.display_rect(selection.camera).toAlignedRect();
}

void show_roi_readout(QLabel *info, const QRect &camera_rc)
{
    show_info_line(info, Q_OrvCtrl::tr("roi")
                             + QStringLiteral("(%1,%2,%3,%4)")
                                   .arg(camera_rc.x())
                                   .arg(camera_rc.y())
                                   .arg(camera_rc.width())
                                   .arg(camera_rc.height()));
}

// With no template selected the row is -1 and the line reads so.
void show_template_row_readout(QLabel *info, int row)
{
    show_info_line(info, Q_OrvCtrl::tr("temp") + QStringLiteral("(%1)").arg(row));
}

// `rc` is filled in even when the answer is false, so callers must heed the return value. The
// display rectangle is only logged.
bool camera_roi_of_selection(const QRect &display_rc, const QRect &camera_rc, const cv::Mat &img, cv::Rect &rc)
{
    rc = cv::Rect(camera_rc.x(), camera_rc.y(), camera_rc.width(), camera_rc.height());
    qCDebug(orv_log_panel).noquote() << QStringLiteral("_rci,%1,%2,%3,%4")
                                            .arg(display_rc.x())
                                            .arg(display_rc.y())
                                            .arg(display_rc.width())
                                            .arg(display_rc.height());
    qCDebug(orv_log_panel).noquote() << QStringLiteral("_rc,%1,%2,%3,%4").arg(rc.x).arg(rc.y).arg(rc.width).arg(rc.height);
    return fits_strictly(rc, img);
}

cv::Mat cut_selection(bool roi_ok, const QRect &display_rc, const QRect &camera_rc, const cv::Mat &img)
{
    if (!roi_ok) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("get_temp_img_from_learn_tab fail");
        return cv::Mat();
    }
    cv::Rect rc;
    // The check has to come first: taking a sub-matrix outside the image makes OpenCV throw.
    if (!camera_roi_of_selection(display_rc, camera_rc, img, rc))
        return cv::Mat();
    return img(rc);
}

} // namespace orv

// ---- the panel's members for this job ----

void Q_OrvCtrl::on_pushButton_learn_select_clicked()
{
}

// Unchecking the button by hand resets nothing here; press_selection and finish_selection ask for
// its state themselves.
void Q_OrvCtrl::on_pushButton_learn_select_clicked(bool checked)
{
    if (!checked)
        return;
    // A new ROI: the areas ignored in the last one no longer apply.
    m_options->armed = orv::OptionDrag::none;
    m_options->mask_shapes.clear();
    m_overlay->show_mask_shapes({});
    orv::arm_selection(roi_selection());
    orv::clear_search_result(frame_display());
}

void Q_OrvCtrl::mousePressEvent(QMouseEvent *event)
{
    // A middle press also goes on to press_selection below, which turns down anything but the left
    // button.
    if (event->button() == Qt::MiddleButton && m_view->shows_picture(event->pos())) {
        m_panning = true;
        m_pan_from = event->pos();
    }
    // A drag the picture's menu armed comes before the ROI's.
    if (m_options->armed != orv::OptionDrag::none)
        orv::press_selection(option_selection(), event->pos(), event->button(), true);
    else
        orv::press_selection(roi_selection(), event->pos(), event->button(),
                             ui->pushButton_learn_select->isChecked());
    orv::show_template_row_readout(ui->label_test_info, ui->listView_temp->currentIndex().row());
}

void Q_OrvCtrl::mouseMoveEvent(QMouseEvent *event)
{
    if (m_panning) {
        if (m_view->pan_by(event->pos() - m_pan_from))
            view_moved(event->pos());
        // Moved on even when the view did not pan, so that the next step is measured from here and
        // not from an older position.
        m_pan_from = event->pos();
    }
    const bool option = m_options->armed != orv::OptionDrag::none;
    if (orv::drag_selection(option ? option_selection() : roi_selection(), event->pos())) {
        sl_show_roi_rc();
        orv::show_roi_readout(ui->label_test_info, option ? m_options->drag_camera : m_roi_cam);
    }
    read_out_pixel(event->pos());
    emit sig_mouse_mose(event->pos());
}

void Q_OrvCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton)
        m_panning = false;
    // While an option drag is armed the release never reaches the learning ROI. A release that
    // does not finish the drag leaves it armed for another try.
    if (m_options->armed != orv::OptionDrag::none) {
        if (orv::finish_selection(option_selection(), event->pos(), event->button(), true))
            finish_option_drag();
        return;
    }
    if (!orv::finish_selection(roi_selection(), event->pos(), event->button(),
                               ui->pushButton_learn_select->isChecked()))
        return;
    // setChecked does not emit clicked(), so this does not arm a new selection.
    ui->pushButton_learn_select->setChecked(false);
    orv::show_roi_readout(ui->label_test_info, m_roi_cam);
    // The final rectangle stays on the picture, frames or none.
    orv::refresh_display(frame_display());
}

void Q_OrvCtrl::wheelEvent(QWheelEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Only the picture zooms; a turn elsewhere on the panel is not ours.
    if (!m_view->view().contains(pos)) {
        event->ignore();
        return;
    }
    // Fine-grained wheels send parts of a notch, which add up here. With 120 to a notch, three
    // turns of 50 make 150: one zoom step, and 30 carried over. Division truncates toward zero, so
    // turning back works alike.
    m_wheel_rest += event->angleDelta().y();
    const int notches = m_wheel_rest / QWheelEvent::DefaultDeltasPerStep;
    m_wheel_rest -= notches * QWheelEvent::DefaultDeltasPerStep;
    // About the centre of the display pixel under the pointer.
    if (notches != 0 && m_view->zoom_steps(notches, QPointF(pos) + QPointF(0.5, 0.5)))
        view_moved(pos);
    event->accept();
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, so that press
// starts no drag.
void Q_OrvCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_view->at_fit()) {
        m_view->fit();
        view_moved(event->pos());
    }
    orv::show_template_row_readout(ui->label_test_info, ui->listView_temp->currentIndex().row());
}

bool Q_OrvCtrl::eventFilter(QObject *watched, QEvent *event)
{
    // The label sends no more moves once the pointer has left, so the pixel readout is cleared
    // with a position off the picture. The event still goes on to the base class.
    if (watched == ui->label_show_image && event->type() == QEvent::Leave)
        read_out_pixel(QPoint(-1, -1));
    return QWidget::eventFilter(watched, event);
}

// The display rectangle is brought up to date before the redraw, and the readout comes last
// because another camera pixel may now lie under a pointer that has not moved.
void Q_OrvCtrl::view_moved(const QPoint &pos)
{
    orv::follow_view(roi_selection());
    orv::show_view(frame_display());
    read_out_pixel(pos);
}

void Q_OrvCtrl::read_out_pixel(const QPoint &pos)
{
    // The sizes must agree: camera_pixel counts in the view's picture, and its result indexes
    // m_mat_img below without a further check.
    const bool on_picture = !m_mat_img.empty() && m_view->picture() == QSize(m_mat_img.cols, m_mat_img.rows)
                            && m_view->shows_picture(pos);
    m_pointer = pos;
    m_pointer_on_picture = on_picture;
    QPoint camera(-1, -1);
    QVariantList value;
    QString text;
    if (on_picture) {
        camera = m_view->camera_pixel(pos);
        const uchar *px = m_mat_img.ptr(camera.y(), camera.x());
        if (m_mat_img.type() == CV_8UC1) {
            value << int(px[0]);
            text = QStringLiteral("x %1, y %2: %3").arg(camera.x()).arg(camera.y()).arg(px[0]);
        } else if (m_mat_img.type() == CV_8UC3) {
            // Channels go out in OpenCV's order, blue first. For other matrix types the list stays
            // empty and the text gives the position alone.
            value << int(px[0]) << int(px[1]) << int(px[2]);
            text = QStringLiteral("x %1, y %2: B %3, G %4, R %5")
                       .arg(camera.x()).arg(camera.y()).arg(px[0]).arg(px[1]).arg(px[2]);
        } else {
            text = QStringLiteral("x %1, y %2").arg(camera.x()).arg(camera.y());
        }
    }
    // Redrawing only on a changed text spares a refresh for moves within one camera pixel. The
    // signal below goes out regardless, with (-1,-1) and an empty list off the picture.
    if (text != m_status->segment(QStringLiteral("pixel"))) {
        m_status->set_segment(QStringLiteral("pixel"), text);
        orv::refresh_display(frame_display());
    }
    emit sig_camera_pixel(camera, value);
}

bool Q_OrvCtrl::status_line_visible() const
{
    return m_status->enabled();
}

void Q_OrvCtrl::set_status_line_visible(bool on)
{
    m_status->set_enabled(on);
    orv::refresh_display(frame_display());
}

QString Q_OrvCtrl::status_line_text() const
{
    return m_status->text();
}

void Q_OrvCtrl::sl_show_roi_rc()
{
    orv::compose_display(frame_display());
}
