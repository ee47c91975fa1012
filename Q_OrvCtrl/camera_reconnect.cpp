/*
 * Drives a reconnect callback from a repeating timer until it reports a streaming camera or end()
 * is called; the callback can run the event loop, so ticks, end() and even destruction may arrive
 * while it is running.
 */
#include "camera_reconnect.h"

#include <algorithm>

namespace orv {

CameraReconnect::CameraReconnect(std::function<bool()> attempt, std::function<void()> changed,
                                 std::function<bool()> busy)
    : m_attempt(std::move(attempt))
    , m_changed(std::move(changed))
    , m_camera_busy(std::move(busy))
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
}

CameraReconnect::~CameraReconnect()
{
    *m_alive = false;
}

void CameraReconnect::set_interval_ms(int ms)
{
    m_interval_ms = ms <= 0 ? 0 : std::max<int>(ms, kMinReconnectMs);
    if (m_interval_ms == 0)
        end();
    else if (m_timer.isActive())
        m_timer.setInterval(m_interval_ms);
}

void CameraReconnect::begin()
{
    m_attempts = 0;
    if (m_interval_ms <= 0)
        return;
    m_active = true;
    // Never sooner than the interval, as a coarse timer may be.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.start(m_interval_ms);
}

void CameraReconnect::end()
{
    m_active = false;
    m_timer.stop();
}

void CameraReconnect::tick()
{
    if (!m_active || m_busy || m_camera_busy())
        return;
    m_busy = true;
    ++m_attempts;
    m_changed();
    // This copy keeps the flag readable after the attempt has destroyed this object, so no member
    // may be touched before the check.
    const std::shared_ptr<bool> alive = m_alive;
    const bool streaming = m_attempt();
    if (!*alive)
        return;
    // Cleared before the final notification, so that its receiver finds trying() false.
    m_busy = false;
    if (streaming)
        end();
    m_changed();
}

} // namespace orv
