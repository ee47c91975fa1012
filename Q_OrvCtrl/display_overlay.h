#pragma once
// What the panel draws over the live picture: the selected ROI, the
// instances the last search found (with the edges a positioning mode
// measured its point from) and a brief "not found". It is painted
// onto every frame as the frame is composed, so nothing flickers or
// vanishes between frames, whatever the frame rate.
//
// Everything is held in camera pixels and painted through the transform
// from camera to display of the moment, so that a zoom or a pan moves the
// drawing with the picture. Camera pixel (i, j) covers i..i+1, j..j+1.

#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <QTimer>
#include <QTransform>
#include <QVector>

#include <functional>

class QPainter;

namespace orv {

// One found instance, laid out once so that each frame only paints it.
struct OverlayMatch
{
    QPolygonF outline; // the template's rectangle at the found pose, camera
    QPointF point;     // the reported point, camera
    QVector<QLineF> lines; // the straight edges a positioning mode measured the point from, camera
    QStaticText label;
};

// `centre`, `point` and the ends of `lines` are camera pixels with pixel
// centres at whole numbers, as the engine reports them.
OverlayMatch overlay_match(const QPointF &centre, const QPointF &point, double angle_deg, double scale,
                           const QSize &template_size, const QString &label, const QVector<QLineF> &lines = {});

class DisplayOverlay
{
public:
    // How long "not found" stays on the picture.
    static constexpr int kNoticeMs = 1500;

    // `notice_over` runs when "not found" is due to leave the picture, so
    // that a display without new frames can be composed again.
    explicit DisplayOverlay(std::function<void()> notice_over);

    // Camera pixels; an empty rectangle hides the ROI.
    void show_roi(const QRect &rc);
    void hide_roi();
    bool roi_shown() const { return m_roi_shown; }
    // The selected template's search region (camera pixels), dashed; empty
    // hides it.
    void show_search_region(const QRect &rc);
    QRect search_region() const { return m_search_region; }
    // Areas of the template to ignore, hatched: rectangles and ellipses
    // within the ROI (camera pixels); none hides them.
    struct MaskShape
    {
        QRect rect;
        bool ellipse = false;
    };
    void show_mask_shapes(const QVector<MaskShape> &shapes);
    // Replaces the result shown (matches best first).
    void show_matches(const QVector<OverlayMatch> &matches);
    void show_not_found(const QString &text);
    void clear_result();
    // The instance at `index` of the matches shown stands out; -1 none.
    void highlight(int index);
    int highlighted() const { return m_highlight; }

    bool has_drawing() const;
    // `display` is the painted area: labels stay inside it, and off
    // `keep_clear` (what is drawn over the overlay afterwards).
    void paint(QPainter &painter, const QTransform &camera_to_display, const QSize &display,
               const QRect &keep_clear = QRect()) const;

private:
    bool notice_shown() const;

    QRect m_roi;
    bool m_roi_shown = false;
    QRect m_search_region;
    QVector<MaskShape> m_mask_shapes;
    QVector<OverlayMatch> m_matches;
    int m_highlight = -1;
    QStaticText m_notice;
    QTimer m_notice_timer;
};

} // namespace orv
