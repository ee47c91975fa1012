#include "info_line.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

namespace orv {

namespace {

constexpr int kSmallestPixels = 7;

} // namespace

void show_info_line(QLabel *label, const QString &text)
{
    // Start from the panel's font each time, so a font the host sets later
    // still reaches the line.
    QFont font = label->parentWidget() ? label->parentWidget()->font() : label->font();
    const int width = label->contentsRect().width();
    int pixels = QFontInfo(font).pixelSize();
    font.setPixelSize(pixels);
    while (pixels > kSmallestPixels && QFontMetrics(font).horizontalAdvance(text) > width)
        font.setPixelSize(--pixels);
    label->setFont(font);
    label->setText(text);
    const bool whole = QFontMetrics(font).horizontalAdvance(text) <= width;
    label->setToolTip(whole ? QString() : text);
}

} // namespace orv
