#include "roi_selection.h"

#include "display_overlay.h"
#include "frame_display.h"
#include "info_line.h"
#include "q_orvctrl.h"

#include <orv_log.h>

#include <algorithm>
#include <limits>

namespace orv {

namespace {

bool inside_display(const QPoint &pos)
{
    return kDisplayRect.contains(pos, true);
}

QPoint snap_to_grid(const QPoint &pos)
{
    return QPoint(pos.x() / 4 * 4, pos.y() / 4 * 4);
}

// One display coordinate in camera pixels, the product in single precision
// and truncated toward zero. A product beyond int (the scale of a damaged
// settings file) saturates, and the bounds test refuses it.
int to_camera_pixels(int display, float scale)
{
    const float v = static_cast<float>(display) * scale;
    if (!(v > -2147483648.0f))
        return std::numeric_limits<int>::min();
    if (!(v < 2147483648.0f))
        return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

// The bound is strict on the right and bottom: a rectangle touching the last
// column or row is refused. Written so that no sum can overflow.
bool fits_strictly(const cv::Rect &rc, const cv::Mat &img)
{
    return rc.x >= 0 && rc.y >= 0 && rc.width >= 1 && rc.height >= 1 && rc.x < img.cols
        && rc.y < img.rows && rc.width < img.cols - rc.x && rc.height < img.rows - rc.y;
}

// The press point and `corner` span the rectangle whatever the direction of
// the drag; `shorten` pulls the far edges in by one pixel on release.
void set_roi_from_drag(const RoiSelection &selection, const QPoint &corner, int shorten)
{
    const QPoint &press = selection.press;
    const QPoint top_left(std::min(press.x(), corner.x()), std::min(press.y(), corner.y()));
    const QPoint bottom_right(std::max(press.x(), corner.x()) - shorten, std::max(press.y(), corner.y()) - shorten);
    const QRect rc(top_left, bottom_right);
    selection.rc = rc.isEmpty() ? rc : (rc & kDisplayRect);
    selection.overlay.show_roi(selection.rc);
}

} // namespace

void arm_selection(const RoiSelection &selection)
{
    selection.rc.setTopLeft(QPoint(0, 0));
    selection.rc.setBottomRight(QPoint(0, 0));
    selection.press = QPoint(0, 0);
    selection.select_on = true;
    selection.ok = false;
    selection.overlay.hide_roi();
}

void press_selection(const RoiSelection &selection, const QPoint &pos, Qt::MouseButton button, bool select_checked)
{
    if (!inside_display(pos) || !select_checked || button != Qt::LeftButton)
        return;
    selection.mouse_down = true;
    selection.press = snap_to_grid(pos);
    selection.rc.setTopLeft(selection.press);
}

bool drag_selection(const RoiSelection &selection, const QPoint &pos)
{
    if (!selection.select_on || !selection.mouse_down || !inside_display(pos))
        return false;
    set_roi_from_drag(selection, snap_to_grid(pos), 0);
    selection.ok = true;
    return true;
}

bool finish_selection(const RoiSelection &selection, const QPoint &pos, Qt::MouseButton button, bool select_checked)
{
    if (!inside_display(pos) || !select_checked || !selection.select_on || button != Qt::LeftButton)
        return false;
    set_roi_from_drag(selection, snap_to_grid(pos), 1);
    // A rectangle without width or height cannot be cut.
    if (selection.rc.isEmpty())
        selection.ok = false;
    selection.mouse_down = false;
    selection.select_on = false;
    return true;
}

void show_roi_readout(QLabel *info, const QRect &rc)
{
    show_info_line(info, Q_OrvCtrl::tr("roi")
                             + QStringLiteral("(%1,%2,%3,%4)").arg(rc.x()).arg(rc.y()).arg(rc.width()).arg(rc.height()));
}

void show_template_row_readout(QLabel *info, int row)
{
    show_info_line(info, Q_OrvCtrl::tr("temp") + QStringLiteral("(%1)").arg(row));
}

cv::Rect camera_rect_of(const QRect &rc, const cv::Point2f &scale)
{
    return cv::Rect(to_camera_pixels(rc.x(), scale.x), to_camera_pixels(rc.y(), scale.y),
                    to_camera_pixels(rc.width(), scale.x), to_camera_pixels(rc.height(), scale.y));
}

bool camera_roi_of_selection(const QRect &roi, const cv::Point2f &scale, const cv::Mat &img, cv::Rect &rc)
{
    rc = camera_rect_of(roi, scale);
    qCDebug(orv_log_panel).noquote() << QStringLiteral("_rci,%1,%2,%3,%4").arg(roi.x()).arg(roi.y()).arg(roi.width()).arg(roi.height());
    qCDebug(orv_log_panel).noquote() << QStringLiteral("_rc,%1,%2,%3,%4").arg(rc.x).arg(rc.y).arg(rc.width).arg(rc.height);
    return fits_strictly(rc, img);
}

cv::Mat cut_selection(bool roi_ok, const QRect &roi, const cv::Point2f &scale, const cv::Mat &img)
{
    if (!roi_ok) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("get_temp_img_from_learn_tab fail");
        return cv::Mat();
    }
    cv::Rect rc;
    if (!camera_roi_of_selection(roi, scale, img, rc))
        return cv::Mat();
    return img(rc);
}

} // namespace orv
