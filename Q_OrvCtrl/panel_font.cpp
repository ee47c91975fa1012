#include "panel_font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

namespace orv {

namespace {

// The learning page's operation group, 55 px high, holds its title and one
// row of buttons with the layout's default margins: 12 px of text height
// remain. The 80 px address field keeps 72 px for its text inside frame and
// margins.
constexpr int kMaxTextHeight = 12;
constexpr int kAddressRoom = 72;
constexpr int kLargestPixels = 12;
constexpr int kSmallestPixels = 8;

bool fits(const QFont &font)
{
    const QFontMetrics fm(font);
    return fm.size(Qt::TextShowMnemonic, QString::fromUtf8("选择ROI")).height() <= kMaxTextHeight
        && fm.horizontalAdvance(QStringLiteral("192.168.0.50")) <= kAddressRoom;
}

} // namespace

QFont fitting_panel_font()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    for (int pixels = kLargestPixels; pixels > kSmallestPixels; --pixels) {
        font.setPixelSize(pixels);
        if (fits(font))
            return font;
    }
    font.setPixelSize(kSmallestPixels);
    return font;
}

} // namespace orv
