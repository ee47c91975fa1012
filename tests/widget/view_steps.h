#pragma once
// The operator's hand on the picture beyond plain drags: wheel turns,
// double clicks and middle-button drags through the panel's window, and the
// pixel read-out that the panel offers hosts.

#include "panel_fixture.h"

#include <QApplication>
#include <QSignalSpy>
#include <QVariantList>
#include <QWheelEvent>

namespace panel {

// Turns the wheel `notches` (positive: away from the user) over display
// point `pos`. Qt hands a wheel turn over a child on to its parent only when
// it comes from the window system, so the panel gets it as its children
// pass it on.
inline void wheel(QWidget *w, QPoint pos, int notches)
{
    const int step = notches > 0 ? 1 : -1;
    for (int i = 0; i != notches; i += step) {
        QWheelEvent event(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), QPoint(0, 120 * step), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &event);
    }
}

inline void double_click(QWidget *w, QPoint pos)
{
    QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, pos);
}

inline void middle_drag(QWidget *w, QPoint from, QPoint to)
{
    press(w, from, Qt::MiddleButton);
    move(w, (from + to) / 2);
    move(w, to);
    release(w, to, Qt::MiddleButton);
}

inline QString status_line(QWidget *w)
{
    return w->property("statusLineText").toString();
}

// The camera pixel under display point `pos` and its value, as the pixel
// signal reports it after a move there; (-1, -1) off the picture.
struct PixelReading
{
    QPoint camera{-1, -1};
    QVariantList value;
};

inline PixelReading read_pixel(QWidget *w, QPoint pos)
{
    QSignalSpy spy(w, SIGNAL(sig_camera_pixel(QPoint, QVariantList)));
    // A move to where the pointer already is may not reach the widget.
    move(w, pos + QPoint(1, 0));
    move(w, pos);
    PixelReading r;
    if (spy.isEmpty())
        return r;
    r.camera = spy.last().at(0).toPoint();
    r.value = spy.last().at(1).toList();
    return r;
}

} // namespace panel
