#pragma once
// A small line of state drawn into the bottom-left corner of the displayed
// picture, after the match overlay, so that it never hides a result: the
// camera's state ("camera"), the zoom factor ("zoom") and the pixel under
// the pointer ("pixel"), each a segment of its own, joined by "  ·  " in
// that order of keys. Hosts switch it off.

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

class QPainter;
class QRect;

namespace orv {

class PictureStatusLine
{
public:
    PictureStatusLine();

    // An empty text removes the segment.
    void set_segment(const QString &key, const QString &text);
    QString segment(const QString &key) const;
    void set_enabled(bool on);
    bool enabled() const;
    // The joined segments; empty when there are none.
    QString text() const;
    // The rectangle the line takes at `picture`'s bottom-left corner on a
    // display `display_width` wide: past a narrow picture it goes on over
    // the bar beside it rather than being cut. Empty when off or empty.
    QRect area(const QRect &picture, int display_width) const;
    // Draws the line there, the painter's device being the display.
    void paint(QPainter &p, const QRect &picture) const;

private:
    QVector<std::pair<QString, QString>> m_segments; // in key order
    bool m_enabled = true;
    // The line as last drawn: text is laid out only when it changes, each
    // frame only blends this small image in.
    mutable QImage m_drawn;
    mutable QString m_drawn_text;
    mutable int m_drawn_width = -1;
};

} // namespace orv
