/*
 * Runs the panel's search for the current list row once per reported frame and derives a rate from
 * the times the searches ended. Guarded pointers to panel and list turn null when the widgets die,
 * which ends the searching.
 */
#include "frame_search.h"

#include <QAbstractItemView>
#include <QDebug>
#include <QMetaObject>
#include <QVariantList>
#include <QWidget>

namespace {

constexpr qint64 kWindowMs = 1000;

} // namespace

FrameSearch::FrameSearch(QWidget *panel, QObject *parent) : QObject(parent), m_panel(panel)
{
    m_clock.start();
}

double FrameSearch::rate() const
{
    if (m_times.size() < 2)
        return 0.0;
    const qint64 span = m_times.last() - m_times.first();
    // n times enclose n - 1 intervals: 11 searches spread over 500 ms give 1000 * 10 / 500 = 20
    // per second.
    return span > 0 ? 1000.0 * (m_times.size() - 1) / span : 0.0;
}

void FrameSearch::set_enabled(bool on)
{
    m_enabled = on;
    m_times.clear();
    emit rate_changed(0.0);
}

void FrameSearch::on_frame()
{
    if (!m_enabled || !m_panel)
        return;
    // Looked up once, not on every frame.
    if (!m_list)
        m_list = m_panel->findChild<QAbstractItemView *>(QStringLiteral("listView_temp"));
    const int row = m_list ? m_list->currentIndex().row() : -1;
    if (row < 0)
        return;
    QVariantList matches;
    if (!QMetaObject::invokeMethod(m_panel, "search", Qt::DirectConnection, Q_RETURN_ARG(QVariantList, matches),
                                   Q_ARG(int, row))) {
        qWarning().noquote() << "demo: the panel has no search(int); searching every frame is off";
        set_enabled(false);
        return;
    }
    const qint64 now = m_clock.elapsed();
    m_times.append(now);
    // The time just appended is never older than the window, so the list cannot run empty here and
    // first() stays valid.
    while (m_times.first() < now - kWindowMs)
        m_times.removeFirst();
    emit rate_changed(rate());
}
