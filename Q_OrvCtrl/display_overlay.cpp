/*
 * Keeps the drawings laid over the camera picture and paints them in display pixels. The setters
 * store rectangles, shapes, matches or a notice and request no repaint; paint() later maps the
 * stored camera coordinates through the transform it is given. Because the geometry is mapped and
 * not the painter, line widths, cross arms and text keep their size at every zoom. Matches and the
 * "not found" notice replace each other, and the notice lasts as long as its timer runs.
 */
#include "display_overlay.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

const QColor kRoiColour(0, 240, 1, 255);
const QColor kRegionColour(0, 200, 255);
const QColor kMaskColour(255, 60, 200);
const QColor kMatchColour(255, 150, 0);
const QColor kFeatureColour(0, 200, 255);
const QColor kNotFoundColour(240, 40, 40);
// Partly transparent, so that the picture still shows through behind a label.
const QColor kBackdrop(0, 0, 0, 150);
constexpr double kPi = 3.14159265358979323846;
constexpr double kCrossArm = 6.0;
constexpr double kLabelGap = 3.0;
constexpr double kLabelPad = 2.0;

QFont overlay_font()
{
    QFont font;
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

// The layout is done once here and reused at each paint. It must use the font that paint() sets,
// as the label's size and place are taken from it. Plain text keeps markup characters in a label
// literal.
QStaticText laid_out(const QString &text)
{
    QStaticText st(text);
    st.setTextFormat(Qt::PlainText);
    st.prepare(QTransform(), overlay_font());
    return st;
}

const QColor kHighlightColour(0, 220, 255);

// Engine coordinates put pixel centres at whole numbers; the overlay's
// cover each pixel from its corner.
QPointF continuous(const QPointF &camera)
{
    // The pixel at (10, 20) has its centre at (10.5, 20.5) in overlay coordinates.
    return camera + QPointF(0.5, 0.5);
}

// The display pixels that show the camera rectangle: those whose centres
// lie on it, as the mouse names them.
QRect covering(const QRectF &on_display)
{
    // Pixel i has its centre at i + 0.5, so this is the first pixel whose centre is at or beyond
    // the edge. Edges 2.0 and 5.0 give pixels 2 to 4, and a right edge exactly on a centre leaves
    // that pixel out, so adjoining rectangles share none.
    const auto first = [](double edge) { return int(std::ceil(edge - 0.5)); };
    const int left = first(on_display.left());
    const int top = first(on_display.top());
    const int right = first(on_display.right()) - 1;
    const int bottom = first(on_display.bottom()) - 1;
    // A rectangle that falls between two centres still gets one pixel: 2.6 to 2.9 gives left 3 and
    // right 2, which becomes 3 to 3.
    return QRect(QPoint(left, top), QPoint(std::max(left, right), std::max(top, bottom)));
}

// Below the outline, or above it when that leaves the display or meets
// `keep_clear`.
QPointF label_position(const QRectF &box, const QSizeF &size, const QSize &display, const QRect &keep_clear)
{
    // The left limit is applied last, so a label wider than the display keeps its beginning
    // visible.
    const double x = std::max(std::min(box.left(), display.width() - size.width() - kLabelPad), kLabelPad);
    double y = box.bottom() + kLabelGap;
    // The backdrop reaches kLabelPad beyond the text on either side.
    const QRectF below(QPointF(x - kLabelPad, y), QSizeF(size.width() + 2 * kLabelPad, size.height()));
    // For a box from 440 to 470, a text 15 high and a display 480 high, below would end at 473 +
    // 15 = 488, so the label goes to 440 - 3 - 15 = 422. The place above is not tested against
    // `keep_clear`.
    if (y + size.height() > display.height() || below.intersects(QRectF(keep_clear)))
        y = box.top() - kLabelGap - size.height();
    return QPointF(x, std::max(y, 0.0));
}

void paint_label(QPainter &painter, const QPointF &pos, const QStaticText &text)
{
    const QSizeF size = text.size();
    painter.fillRect(QRectF(pos, size).adjusted(-kLabelPad, 0, kLabelPad, 0), kBackdrop);
    painter.drawStaticText(pos, text);
}

} // namespace

OverlayMatch overlay_match(const QPointF &centre, const QPointF &point, double angle_deg, double scale,
                           const QSize &template_size, const QString &label, const QVector<QLineF> &lines)
{
    OverlayMatch m;
    // Turns from x towards y, which is clockwise with y pointing down. For a 20 by 10 template at
    // 90 degrees and scale 2, the corner (-10, -5) lands at (10, -20) from the centre.
    const double a = angle_deg * kPi / 180.0;
    const double c = std::cos(a) * scale;
    const double s = std::sin(a) * scale;
    const double hw = template_size.width() / 2.0;
    const double hh = template_size.height() / 2.0;
    // The corners go round the rectangle in order; any other order would make the polygon cross
    // itself.
    for (const QPointF &corner : {QPointF(-hw, -hh), QPointF(hw, -hh), QPointF(hw, hh), QPointF(-hw, hh)}) {
        const QPointF turned(c * corner.x() - s * corner.y(), s * corner.x() + c * corner.y());
        m.outline << continuous(centre + turned);
    }
    m.point = continuous(point);
    for (const QLineF &l : lines)
        m.lines << QLineF(continuous(l.p1()), continuous(l.p2()));
    m.label = laid_out(label);
    return m;
}

DisplayOverlay::DisplayOverlay(std::function<void()> notice_over)
{
    m_notice_timer.setSingleShot(true);
    // The callback runs when a notice expires by itself; stopping the timer early does not call
    // it.
    QObject::connect(&m_notice_timer, &QTimer::timeout, std::move(notice_over));
}

void DisplayOverlay::show_roi(const QRect &rc)
{
    m_roi = rc;
    // An empty rectangle hides the outline, just as hide_roi() does.
    m_roi_shown = !rc.isEmpty();
}

void DisplayOverlay::hide_roi()
{
    m_roi_shown = false;
}

void DisplayOverlay::show_search_region(const QRect &rc)
{
    m_search_region = rc;
}

void DisplayOverlay::show_mask_shapes(const QVector<MaskShape> &shapes)
{
    m_mask_shapes = shapes;
}

void DisplayOverlay::show_matches(const QVector<OverlayMatch> &matches)
{
    m_matches = matches;
    // The index referred to the previous list, so it must not carry over to the new one.
    m_highlight = -1;
    m_notice_timer.stop();
}

void DisplayOverlay::show_not_found(const QString &text)
{
    m_matches.clear();
    m_highlight = -1;
    m_notice = laid_out(text);
    // The running timer is what makes the notice visible, and a second notice starts the full time
    // again.
    m_notice_timer.start(kNoticeMs);
}

void DisplayOverlay::highlight(int index)
{
    // An index outside the current matches means no highlight, so paint() can compare it without a
    // range check.
    m_highlight = index >= 0 && index < m_matches.size() ? index : -1;
}

void DisplayOverlay::clear_result()
{
    m_matches.clear();
    m_highlight = -1;
    m_notice_timer.stop();
}

bool DisplayOverlay::notice_shown() const
{
    return m_notice_timer.isActive();
}

bool DisplayOverlay::has_drawing() const
{
    return m_roi_shown || !m_matches.isEmpty() || notice_shown() || !m_search_region.isEmpty()
        || !m_mask_shapes.isEmpty();
}

void DisplayOverlay::paint(QPainter &painter, const QTransform &camera_to_display, const QSize &display,
                           const QRect &keep_clear) const
{
    // What is painted later lies on top: region, masks, outline, matches, their labels, then the
    // notice.
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!m_search_region.isEmpty()) {
        QPen dashed(kRegionColour, 1.0, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
        dashed.setCosmetic(true);
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(covering(camera_to_display.mapRect(QRectF(m_search_region))));
    }
    if (!m_mask_shapes.isEmpty()) {
        painter.setPen(QPen(kMaskColour, 1.0));
        painter.setBrush(QBrush(kMaskColour, Qt::BDiagPattern));
        for (const MaskShape &shape : m_mask_shapes) {
            const QRect on_display = covering(camera_to_display.mapRect(QRectF(shape.rect)));
            if (shape.ellipse)
                painter.drawEllipse(on_display);
            else
                painter.drawRect(on_display);
        }
        painter.setBrush(Qt::NoBrush);
    }
    if (m_roi_shown) {
        painter.setPen(QPen(QBrush(kRoiColour, Qt::SolidPattern), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        // Along the centres of the outermost display pixels that show the
        // rectangle, so that the outline is sharp at every zoom.
        const QRect px = covering(camera_to_display.mapRect(QRectF(m_roi)));
        // Pixels 2 to 4 give a line from 2.5 to 4.5, hence the width less one.
        painter.drawRect(QRectF(px.left() + 0.5, px.top() + 0.5, px.width() - 1, px.height() - 1));
    }
    if (!m_matches.isEmpty()) {
        painter.setBrush(Qt::NoBrush);
        QPen line_pen(kFeatureColour, 1.0);
        line_pen.setCosmetic(true);
        for (int i = 0; i < m_matches.size(); ++i) {
            const OverlayMatch &m = m_matches[i];
            painter.setPen(line_pen);
            QVector<QLineF> lines;
            for (const QLineF &l : m.lines)
                lines << camera_to_display.map(l);
            // The feature lines come first, so that the match's outline and cross stay visible
            // over them.
            painter.drawLines(lines);
            QPen pen(i == m_highlight ? kHighlightColour : kMatchColour, i == m_highlight ? 3.0 : 1.0);
            pen.setCosmetic(true);
            painter.setPen(pen);
            const QPointF point = camera_to_display.map(m.point);
            painter.drawPolygon(camera_to_display.map(m.outline));
            painter.drawLine(point - QPointF(kCrossArm, 0), point + QPointF(kCrossArm, 0));
            painter.drawLine(point - QPointF(0, kCrossArm), point + QPointF(0, kCrossArm));
        }
        painter.setFont(overlay_font());
        // A label stays inside the display, for an instance that is on it:
        // zoomed in, the others' labels would pile up at the edges.
        const QRectF shown(QPointF(0, 0), QSizeF(display));
        // Labels have a loop of their own, so that no later match's outline is drawn across an
        // earlier label.
        for (int i = 0; i < m_matches.size(); ++i) {
            const OverlayMatch &m = m_matches[i];
            // The upright box around the turned outline, so the label clears its lowest or highest
            // corner at any angle.
            const QRectF box = camera_to_display.map(m.outline).boundingRect();
            if (!box.intersects(shown))
                continue;
            painter.setPen(i == m_highlight ? kHighlightColour : kMatchColour);
            paint_label(painter, label_position(box, m.label.size(), display, keep_clear), m.label);
        }
    }
    if (notice_shown()) {
        painter.setFont(overlay_font());
        painter.setPen(kNotFoundColour);
        paint_label(painter, QPointF(8, 8), m_notice);
    }
}

} // namespace orv
