/*
 * Joins keyed pieces of text into one line and blends it over the picture's lower edge. Callers
 * change the pieces through set_segment; paint asks area where the line goes and renders the text
 * again only if its wording or width has changed. Measuring and drawing share one font helper, so
 * the width found suits the text drawn.
 */
#include "picture_status_line.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>

#include <algorithm>

namespace orv {

namespace {

const QColor kBackdrop(0, 0, 0, 160);
const QColor kText(235, 235, 235);
constexpr int kPad = 3;

QFont status_font()
{
    // A size in pixels, not points, keeps the line's height independent of the screen's resolution
    // setting.
    QFont font;
    font.setPixelSize(11);
    return font;
}

} // namespace

PictureStatusLine::PictureStatusLine()
{
    // The known keys are entered with empty texts, which fixes their order however they are filled
    // later.
    for (const char *key : {"camera", "zoom", "pixel"})
        m_segments.append({QLatin1String(key), QString()});
}

void PictureStatusLine::set_segment(const QString &key, const QString &text)
{
    for (auto &segment : m_segments) {
        if (segment.first == key) {
            // An emptied segment keeps its slot and text() skips it, so it returns in the same
            // place.
            segment.second = text;
            return;
        }
    }
    // A key of a host's own comes after the known ones.
    if (!text.isEmpty())
        m_segments.append({key, text});
}

QString PictureStatusLine::segment(const QString &key) const
{
    for (const auto &segment : m_segments)
        if (segment.first == key)
            return segment.second;
    return QString();
}

void PictureStatusLine::set_enabled(bool on)
{
    m_enabled = on;
}

bool PictureStatusLine::enabled() const
{
    return m_enabled;
}

QString PictureStatusLine::text() const
{
    QStringList shown;
    for (const auto &segment : m_segments)
        if (!segment.second.isEmpty())
            shown << segment.second;
    return shown.join(QString::fromUtf8("  ·  "));
}

QRect PictureStatusLine::area(const QRect &picture, int display_width) const
{
    const QString line = text();
    const int room = display_width - picture.left();
    if (!m_enabled || line.isEmpty() || picture.isEmpty() || room <= 0)
        return QRect();
    const QFontMetrics metrics(status_font());
    const int height = metrics.height() + 2 * kPad;
    return QRect(picture.left(), picture.bottom() + 1 - height,
                 std::min(metrics.horizontalAdvance(line) + 2 * kPad, room), height);
}

void PictureStatusLine::paint(QPainter &p, const QRect &picture) const
{
    const QRect at = area(picture, p.device() ? p.device()->width() : picture.right() + 1);
    if (at.isEmpty())
        return;
    const QString line = text();
    // The height is not compared, because it depends only on the fixed font and padding.
    if (line != m_drawn_text || at.width() != m_drawn_width) {
        const QFont font = status_font();
        m_drawn = QImage(at.size(), QImage::Format_ARGB32_Premultiplied);
        m_drawn.fill(kBackdrop);
        // This painter ends with the block, so it has let go of m_drawn before the image is drawn
        // below.
        QPainter text(&m_drawn);
        text.setFont(font);
        text.setPen(kText);
        text.drawText(m_drawn.rect().adjusted(kPad, kPad, -kPad, -kPad), Qt::AlignLeft | Qt::AlignVCenter, line);
        m_drawn_text = line;
        m_drawn_width = at.width();
    }
    p.drawImage(at.topLeft(), m_drawn);
}

} // namespace orv
