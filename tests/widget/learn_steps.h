#pragma once
// Row selection, a test picture, the host's search and a pixel count shared
// by the learning, search and flow tests.

#include "panel_fixture.h"

#include <QImage>
#include <QPushButton>

#include <functional>

namespace panel {

// Selects list row `row` on page 0 (-1 for none).
inline void select_row(QWidget *w, int row)
{
    auto *view = w->findChild<QAbstractItemView *>(QStringLiteral("listView_temp"));
    view->setCurrentIndex(row < 0 || !view->model() ? QModelIndex() : view->model()->index(row, 0));
}

// A grey picture in which every region differs from every other.
inline cv::Mat pattern(int rows, int cols)
{
    cv::Mat m(rows, cols, CV_8UC1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            m.at<std::uint8_t>(r, c) = static_cast<std::uint8_t>((r * 7 + c * 13 + (r * c) / 5) & 0xff);
    return m;
}

// The host's search(row), as a host calls it.
inline QVariantList call_search(QWidget *w, int row)
{
    QVariantList out;
    if (!QMetaObject::invokeMethod(w, "search", Qt::DirectConnection, Q_RETURN_ARG(QVariantList, out),
                                   Q_ARG(int, row)))
        qWarning("search(int) not invokable");
    return out;
}

// Pixels of `area` (clipped to the picture) that `is` accepts.
inline int count_in(const QImage &img, const QRect &area, const std::function<bool(QRgb)> &is)
{
    int n = 0;
    const QRect r = area & img.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += is(img.pixel(x, y)) ? 1 : 0;
    return n;
}

} // namespace panel
