#pragma once
// The region of interest an operator drags over the picture while the
// learn-select button is down, held in camera pixels: the camera pixels
// shown under the press and under the pointer span it, in any direction.
// Below 1:1 both corners snap to a 4-camera-pixel grid and the finishing
// release pulls the far edges in by one pixel, so that its sides are whole
// multiples of 4. A left release anywhere, on the picture or off it,
// finishes the drag, the corner held at the picture's edge. The finished
// rectangle is what learning and the trial search cut from the working
// image.
//
// The selection holds the panel's members by reference.

#include <QPoint>
#include <QRect>
#include <Qt>
#include <opencv2/core.hpp>

class QLabel;

namespace orv {

class DisplayOverlay;
class PictureViewTransform;

struct RoiSelection
{
    QRect &rc;        // the camera rectangle as the display shows it now
    QRect &camera;    // the rectangle in camera pixels
    bool &select_on;  // armed by the learn-select button
    bool &mouse_down; // a drag is under way
    bool &ok;         // a rectangle has been dragged out since arming
    QPoint &press;    // the press corner, camera pixels: the fixed corner of the drag
    DisplayOverlay &overlay;
    const PictureViewTransform &view;
};

// Forgets the last rectangle and waits for a drag.
void arm_selection(const RoiSelection &selection);
// A left press on the picture while `select_checked` starts a drag.
void press_selection(const RoiSelection &selection, const QPoint &pos, Qt::MouseButton button, bool select_checked);
// True when the pointer moved the dragged rectangle.
bool drag_selection(const RoiSelection &selection, const QPoint &pos);
// True when a left release ended the drag; a rectangle without width or
// height is not ok.
bool finish_selection(const RoiSelection &selection, const QPoint &pos, Qt::MouseButton button,
                      bool select_checked);
// The display rectangle of the selection after the view moved.
void follow_view(const RoiSelection &selection);

// The info line's "roi(x,y,w,h)", camera pixels, and "temp(row)".
void show_roi_readout(QLabel *info, const QRect &camera_rc);
void show_template_row_readout(QLabel *info, int row);

// Logs the display and the camera rectangle and tells whether the camera
// rectangle lies strictly inside `img`.
bool camera_roi_of_selection(const QRect &display_rc, const QRect &camera_rc, const cv::Mat &img, cv::Rect &rc);

// The selection's pixels in `img` (sharing them), or an empty matrix when no
// usable rectangle has been dragged out.
cv::Mat cut_selection(bool roi_ok, const QRect &display_rc, const QRect &camera_rc, const cv::Mat &img);

} // namespace orv
