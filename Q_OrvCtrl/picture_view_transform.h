#pragma once
// How the camera's picture lies on the display: its aspect kept, at fit as
// large as the view allows and centred between bars, zoomed from there up
// to kMaxScale display pixels per camera pixel with the view showing a part
// of it. Every mapping between mouse positions and camera pixels, the
// drawing of the picture and of the overlay goes through one object, so
// that what is shown under the pointer is what is cut, read and drawn.
//
// Coordinates are continuous: display pixel (x, y) covers x..x+1, y..y+1 of
// the display, camera pixel (i, j) covers i..i+1, j..j+1 of the picture.
// A mouse position names the display pixel it lies on.
//
// Zoom steps go along a ladder of 2^(k/4) display pixels per camera pixel,
// so that 1:1, 2x, 4x, 8x and 16x are reached exactly; fit is the bottom.

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QTransform>

namespace orv {

class PictureViewTransform
{
public:
    static constexpr double kMaxScale = 16;
    static constexpr int kStepsPerOctave = 4;

    // The display area in widget coordinates. Keeps the zoom and the camera
    // point at the view's centre.
    void set_view(const QRect &view);
    // The picture's size in camera pixels. A new size goes back to fit; an
    // empty size shows nothing.
    void set_picture(const QSize &camera);
    QRect view() const { return m_view; }
    QSize picture() const { return m_picture; }

    // Display pixels per camera pixel.
    double scale() const { return m_scale; }
    double fit_scale() const;
    bool at_fit() const { return m_at_fit; }

    // `steps` up (positive) or down the ladder about the display point
    // `anchor`, which keeps the camera point under it; clamped to fit ..
    // kMaxScale. True when the scale changed.
    bool zoom_steps(int steps, const QPointF &anchor);
    // Moves the picture with the pointer, within the picture's edges.
    bool pan_by(const QPointF &display_delta);
    void fit();

    QPointF to_camera(const QPointF &display) const;
    QPointF to_display(const QPointF &camera) const;
    QTransform camera_to_display() const;
    // The whole picture on the display; beyond the view when zoomed.
    QRectF picture_rect() const;
    // The camera pixel that the display pixel `pos` shows.
    QPoint camera_pixel(const QPoint &pos) const;
    // Whether the display pixel `pos` lies inside the view and shows a
    // camera pixel.
    bool shows_picture(const QPoint &pos) const;
    // The display rectangle that covers camera pixels `rc` exactly.
    QRectF display_rect(const QRect &camera_rc) const;

private:
    void clamp_origin();

    QRect m_view;
    QSize m_picture;
    double m_scale = 1;
    QPointF m_origin; // where camera 0, 0 lies on the display
    bool m_at_fit = true;
};

} // namespace orv
