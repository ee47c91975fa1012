#include "roi_selection.h"

#include "display_overlay.h"
#include "frame_display.h"
#include "info_line.h"
#include "picture_view_transform.h"
#include "q_orvctrl.h"

#include <orv_log.h>

#include <algorithm>

namespace orv {

namespace {

constexpr int kGrid = 4;

bool inside_display(const QPoint &pos)
{
    return kDisplayRect.contains(pos, true);
}

bool snapped(const PictureViewTransform &view)
{
    return view.scale() < 1;
}

QPoint snap(const QPoint &p, const PictureViewTransform &view)
{
    return snapped(view) ? QPoint(p.x() / kGrid * kGrid, p.y() / kGrid * kGrid) : p;
}

// The camera pixel under `pos`, held inside the picture. The last column
// and row stay out: a rectangle reaching them is refused by the cut.
QPoint corner_at(const PictureViewTransform &view, const QPoint &pos)
{
    const QPoint c = view.camera_pixel(pos);
    const QSize size = view.picture();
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
    selection.camera = QRect(top_left, bottom_right);
    follow_view(selection);
    selection.overlay.show_roi(selection.camera);
}

// The bound is strict on the right and bottom: a rectangle touching the last
// column or row is refused. Written so that no sum can overflow.
bool fits_strictly(const cv::Rect &rc, const cv::Mat &img)
{
    return rc.x >= 0 && rc.y >= 0 && rc.width >= 1 && rc.height >= 1 && rc.x < img.cols
        && rc.y < img.rows && rc.width < img.cols - rc.x && rc.height < img.rows - rc.y;
}

} // namespace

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
    selection.press = snap(selection.view.camera_pixel(pos), selection.view);
    selection.camera.moveTopLeft(selection.press);
}

bool drag_selection(const RoiSelection &selection, const QPoint &pos)
{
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

void show_template_row_readout(QLabel *info, int row)
{
    show_info_line(info, Q_OrvCtrl::tr("temp") + QStringLiteral("(%1)").arg(row));
}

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
    if (!camera_roi_of_selection(display_rc, camera_rc, img, rc))
        return cv::Mat();
    return img(rc);
}

} // namespace orv
