#pragma once
// Counts the frames the panel shows by watching the pixmap of its display
// label: every frame puts a new pixmap there.

#include <QObject>
#include <QPointer>
#include <QTimer>

class QLabel;

class FrameWatcher : public QObject
{
    Q_OBJECT

public:
    // Polls `label` every `interval_ms` milliseconds.
    explicit FrameWatcher(QLabel *label, int interval_ms = 10, QObject *parent = nullptr);

    int frames() const { return m_frames; }

signals:
    void frame_shown(int frames);

private:
    void poll();

    QPointer<QLabel> m_label;
    QTimer m_timer;
    qint64 m_last_key = 0;
    int m_frames = 0;
};
