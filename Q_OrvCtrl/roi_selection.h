#pragma once
// The region of interest an operator drags over the picture while the
// learn-select button is down: display coordinates snapped to a 4-pixel
// grid, from the press point to the pointer in any direction, clipped to the
// display. The finished rectangle, scaled to camera pixels, is what
// learning and the trial search cut from the working image.
//
// The selection holds the panel's members by reference.

#include <QPoint>
#include <QRect>
#include <Qt>
#include <opencv2/core.hpp>

class QLabel;

namespace orv {

class DisplayOverlay;

struct RoiSelection
{
    QRect &rc;
    bool &select_on;  // armed by the learn-select button
    bool &mouse_down; // a drag is under way
    bool &ok;         // a rectangle has been dragged out since arming
    QPoint &press;    // snapped press point: the fixed corner of the drag
    DisplayOverlay &overlay;
};

// Forgets the last rectangle and waits for a drag.
void arm_selection(const RoiSelection &selection);
// A left press on the display while `select_checked` starts a drag.
void press_selection(const RoiSelection &selection, const QPoint &pos, Qt::MouseButton button, bool select_checked);
// True when the pointer moved the dragged rectangle.
bool drag_selection(const RoiSelection &selection, const QPoint &pos);
// True when a left release on the display ended the selection; a rectangle
// without width or height is not ok.
bool finish_selection(const RoiSelection &selection, const QPoint &pos, Qt::MouseButton button,
                      bool select_checked);

// The info line's "roi(x,y,w,h)" and "temp(row)".
void show_roi_readout(QLabel *info, const QRect &rc);
void show_template_row_readout(QLabel *info, int row);

// `roi` in camera pixels: each product in single precision, truncated
// toward zero, saturating beyond int.
cv::Rect camera_rect_of(const QRect &roi, const cv::Point2f &scale);

// Scales `roi` to camera pixels into `rc`, logs both rectangles and tells
// whether the camera rectangle lies strictly inside `img`.
bool camera_roi_of_selection(const QRect &roi, const cv::Point2f &scale, const cv::Mat &img, cv::Rect &rc);

// The selection's pixels in `img` (sharing them), or an empty matrix when no
// usable rectangle has been dragged out.
cv::Mat cut_selection(bool roi_ok, const QRect &roi, const cv::Point2f &scale, const cv::Mat &img);

} // namespace orv
