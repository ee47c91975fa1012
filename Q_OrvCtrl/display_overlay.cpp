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

QStaticText laid_out(const QString &text)
{
    QStaticText st(text);
    st.setTextFormat(Qt::PlainText);
    st.prepare(QTransform(), overlay_font());
    return st;
}

// Camera pixel centres at whole numbers; the display pixel j shows the
// camera span around (j + 0.5) * scale - 0.5, and covers j..j+1 for the
// painter.
QPointF to_painter(const QPointF &camera, const QPointF &camera_per_display)
{
    return QPointF((camera.x() + 0.5) / camera_per_display.x(), (camera.y() + 0.5) / camera_per_display.y());
}

void paint_label(QPainter &painter, const QPointF &pos, const QStaticText &text)
{
    const QSizeF size = text.size();
    painter.fillRect(QRectF(pos, size).adjusted(-kLabelPad, 0, kLabelPad, 0), kBackdrop);
    painter.drawStaticText(pos, text);
}

} // namespace

OverlayMatch overlay_match(const QPointF &centre, const QPointF &point, double angle_deg, double scale,
                           const QSize &template_size, const QPointF &camera_per_display,
                           const QString &label, const QSize &display, const QVector<QLineF> &lines)
{
    OverlayMatch m;
    const double a = angle_deg * kPi / 180.0;
    const double c = std::cos(a) * scale;
    const double s = std::sin(a) * scale;
    const double hw = template_size.width() / 2.0;
    const double hh = template_size.height() / 2.0;
    for (const QPointF &corner : {QPointF(-hw, -hh), QPointF(hw, -hh), QPointF(hw, hh), QPointF(-hw, hh)}) {
        const QPointF turned(c * corner.x() - s * corner.y(), s * corner.x() + c * corner.y());
        m.outline << to_painter(centre + turned, camera_per_display);
    }
    m.point = to_painter(point, camera_per_display);
    for (const QLineF &l : lines)
        m.lines << QLineF(to_painter(l.p1(), camera_per_display), to_painter(l.p2(), camera_per_display));
    m.label = laid_out(label);

    // Below the outline, or above it when that leaves the display.
    const QRectF box = m.outline.boundingRect();
    const QSizeF size = m.label.size();
    double y = box.bottom() + kLabelGap;
    if (y + size.height() > display.height())
        y = box.top() - kLabelGap - size.height();
    const double x = std::min(box.left(), display.width() - size.width() - kLabelPad);
    m.label_pos = QPointF(std::max(x, kLabelPad), std::max(y, 0.0));
    return m;
}

DisplayOverlay::DisplayOverlay(std::function<void()> notice_over)
{
    m_notice_timer.setSingleShot(true);
    QObject::connect(&m_notice_timer, &QTimer::timeout, std::move(notice_over));
}

void DisplayOverlay::show_roi(const QRect &rc)
{
    m_roi = rc;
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
    m_notice_timer.stop();
}

void DisplayOverlay::show_not_found(const QString &text)
{
    m_matches.clear();
    m_notice = laid_out(text);
    m_notice_timer.start(kNoticeMs);
}

void DisplayOverlay::clear_result()
{
    m_matches.clear();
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

void DisplayOverlay::paint(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!m_search_region.isEmpty()) {
        QPen dashed(kRegionColour, 1.0, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
        dashed.setCosmetic(true);
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_search_region);
    }
    if (!m_mask_shapes.isEmpty()) {
        painter.setPen(QPen(kMaskColour, 1.0));
        painter.setBrush(QBrush(kMaskColour, Qt::BDiagPattern));
        for (const MaskShape &shape : m_mask_shapes) {
            if (shape.ellipse)
                painter.drawEllipse(shape.rect);
            else
                painter.drawRect(shape.rect);
        }
        painter.setBrush(Qt::NoBrush);
    }
    if (m_roi_shown) {
        painter.setPen(QPen(QBrush(kRoiColour, Qt::SolidPattern), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_roi);
    }
    if (!m_matches.isEmpty()) {
        QPen match_pen(kMatchColour, 1.0);
        match_pen.setCosmetic(true);
        painter.setPen(match_pen);
        painter.setBrush(Qt::NoBrush);
        QPen line_pen(kFeatureColour, 1.0);
        line_pen.setCosmetic(true);
        for (const OverlayMatch &m : m_matches) {
            painter.setPen(line_pen);
            painter.drawLines(m.lines);
            painter.setPen(match_pen);
            painter.drawPolygon(m.outline);
            painter.drawLine(m.point - QPointF(kCrossArm, 0), m.point + QPointF(kCrossArm, 0));
            painter.drawLine(m.point - QPointF(0, kCrossArm), m.point + QPointF(0, kCrossArm));
        }
        painter.setFont(overlay_font());
        for (const OverlayMatch &m : m_matches)
            paint_label(painter, m.label_pos, m.label);
    }
    if (notice_shown()) {
        painter.setFont(overlay_font());
        painter.setPen(kNotFoundColour);
        paint_label(painter, QPointF(8, 8), m_notice);
    }
}

} // namespace orv
