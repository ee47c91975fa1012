/*
 * Polls the label's pixmap on a timer and counts a frame whenever its cache key has changed;
 * several pixmaps set between two polls count as one frame.
 */
#include "frame_watcher.h"

#include <QLabel>
#include <QPixmap>

FrameWatcher::FrameWatcher(QLabel *label, int interval_ms, QObject *parent)
    : QObject(parent), m_label(label)
{
    m_last_key = label->pixmap(Qt::ReturnByValue).cacheKey();
    connect(&m_timer, &QTimer::timeout, this, &FrameWatcher::poll);
    m_timer.start(interval_ms);
}

void FrameWatcher::poll()
{
    if (!m_label) {
        m_timer.stop();
        return;
    }
    const QPixmap pixmap = m_label->pixmap(Qt::ReturnByValue);
    if (pixmap.isNull() || pixmap.cacheKey() == m_last_key)
        return;
    m_last_key = pixmap.cacheKey();
    emit frame_shown(++m_frames);
}
