/*
 * Maps camera pixels to display positions with one scale and one origin: display = origin + camera
 * * scale. Fitting, zooming, panning and resizing change these two and finish in clamp_origin,
 * which keeps the picture centred or covering the view. The at-fit flag makes the scale follow
 * later changes of the view. The mapping functions only read this state.
 */
#include "picture_view_transform.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Step 0 is 1, step 4 is 2 and step -4 is 0.5.
double ladder(int k)
{
    return std::exp2(double(k) / PictureViewTransform::kStepsPerOctave);
}

// The ladder's step at or just below `scale` (with a margin for rounding).
int step_below(double scale)
{
    return int(std::floor(std::log2(scale) * PictureViewTransform::kStepsPerOctave + 1e-9));
}

} // namespace

double PictureViewTransform::fit_scale() const
{
    if (m_picture.isEmpty() || m_view.isEmpty())
        return 1;
    // The smaller ratio lets both sides fit: a 1292 x 964 picture in a 646 x 482 view gives 0.5.
    // The test above keeps a zero size out of the division.
    return std::min(double(m_view.width()) / m_picture.width(), double(m_view.height()) / m_picture.height());
}

void PictureViewTransform::set_view(const QRect &view)
{
    if (view == m_view)
        return;
    // Taken with the old view, origin and scale, so it must come before m_view is replaced.
    const QPointF centre = to_camera(QRectF(m_view).center());
    m_view = view;
    // A view that has grown can make the kept zoom smaller than the new fit; it then becomes fit.
    if (m_at_fit || m_scale < fit_scale()) {
        fit();
        return;
    }
    m_origin = QRectF(m_view).center() - centre * m_scale;
    clamp_origin();
}

void PictureViewTransform::set_picture(const QSize &camera)
{
    if (camera == m_picture)
        return;
    m_picture = camera;
    fit();
}

void PictureViewTransform::fit()
{
    m_at_fit = true;
    m_scale = fit_scale();
    clamp_origin();
}

bool PictureViewTransform::zoom_steps(int steps, const QPointF &anchor)
{
    if (steps == 0 || m_picture.isEmpty() || m_view.isEmpty())
        return false;
    const double fitted = fit_scale();
    const int here = step_below(m_scale);
    // From a scale between two steps (fit), the step below it is one down.
    const bool on_step = std::abs(ladder(here) - m_scale) < 1e-9 * m_scale;
    // At scale 0.7, `here` is -3 (about 0.595). One step up gives -2 (about 0.707); one step down
    // stays at -3, because the correction adds the one back.
    const int target = here + steps + (steps < 0 && !on_step ? 1 : 0);
    const double scale = std::min(ladder(target), kMaxScale);
    // Also reached when fit itself is above kMaxScale, so the cap does not shrink the picture
    // below fit.
    if (scale <= fitted) {
        const bool changed = !m_at_fit;
        fit();
        return changed;
    }
    if (scale == m_scale)
        return false;
    // Needs the old scale. With anchor 100, origin 0 and a zoom from 1 to 2, `fixed` is 100 and
    // the origin becomes -100, so camera point 100 stays at display 100. The clamp may still shift
    // it near an edge.
    const QPointF fixed = to_camera(anchor);
    m_scale = scale;
    m_at_fit = false;
    m_origin = anchor - fixed * m_scale;
    clamp_origin();
    return true;
}

bool PictureViewTransform::pan_by(const QPointF &display_delta)
{
    const QPointF before = m_origin;
    m_origin += display_delta;
    clamp_origin();
    return m_origin != before;
}

// A picture larger than the view on an axis covers it; a smaller one sits
// in the middle between bars.
void PictureViewTransform::clamp_origin()
{
    const auto axis = [](double origin, double view_start, double view_length, double length) {
        // Rounding down keeps the bar a whole number of pixels: 646 less 501 leaves 145, so the
        // bar is 72.
        if (length <= view_length)
            return view_start + std::floor((view_length - length) / 2);
        // For a view from 0 to 100 and a picture 300 long, the origin is held between -200 and 0.
        return std::min(view_start, std::max(origin, view_start + view_length - length));
    };
    m_origin.setX(axis(m_origin.x(), m_view.x(), m_view.width(), m_picture.width() * m_scale));
    m_origin.setY(axis(m_origin.y(), m_view.y(), m_view.height(), m_picture.height() * m_scale));
}

QPointF PictureViewTransform::to_camera(const QPointF &display) const
{
    return (display - m_origin) / m_scale;
}

QPointF PictureViewTransform::to_display(const QPointF &camera) const
{
    return m_origin + camera * m_scale;
}

QTransform PictureViewTransform::camera_to_display() const
{
    return QTransform(m_scale, 0, 0, m_scale, m_origin.x(), m_origin.y());
}

QRectF PictureViewTransform::picture_rect() const
{
    return QRectF(m_origin, QSizeF(m_picture) * m_scale);
}

QPoint PictureViewTransform::camera_pixel(const QPoint &pos) const
{
    // The half asks for the middle of the display pixel. At scale 2 and origin 0, pixel 3 becomes
    // 1.75 and so camera pixel 1. Floor, unlike a plain cast, turns -0.5 into -1, which
    // shows_picture relies on to reject positions left of or above the picture.
    const QPointF c = to_camera(QPointF(pos) + QPointF(0.5, 0.5));
    return QPoint(int(std::floor(c.x())), int(std::floor(c.y())));
}

bool PictureViewTransform::shows_picture(const QPoint &pos) const
{
    if (!m_view.contains(pos))
        return false;
    const QPoint c = camera_pixel(pos);
    return c.x() >= 0 && c.y() >= 0 && c.x() < m_picture.width() && c.y() < m_picture.height();
}

QRectF PictureViewTransform::display_rect(const QRect &camera_rc) const
{
    // Uses the size and not bottomRight, which names the last pixel and would make the rectangle
    // one camera pixel short.
    return QRectF(to_display(camera_rc.topLeft()), QSizeF(camera_rc.size()) * m_scale);
}

} // namespace orv
