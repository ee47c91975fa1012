#pragma once
// CameraReconnect: while the camera is lost, tries to open it again once
// every interval (the settings' reconnect_ms; 0: never), until it answers
// or the operator opens or closes it by hand. An attempt is one call of
// `attempt`, which runs the open through the driver (its device calls wait
// on the device queue with the event loop running); ticks that come while
// an attempt runs are skipped, so attempts start at least one interval
// apart. GUI thread only.

#include "camera_settings_limits.h"

#include <QTimer>

#include <functional>
#include <memory>

namespace orv {

class CameraReconnect
{
public:
    // `attempt` opens and starts the camera and says whether it streams;
    // `changed` runs before and after each attempt (the count moved).
    CameraReconnect(std::function<bool()> attempt, std::function<void()> changed, std::function<bool()> busy);
    ~CameraReconnect();
    CameraReconnect(const CameraReconnect &) = delete;
    CameraReconnect &operator=(const CameraReconnect &) = delete;

    // Below kMinReconnectMs (but above 0) the interval is kMinReconnectMs.
    void set_interval_ms(int ms);
    int interval_ms() const { return m_interval_ms; }
    // The camera was lost: attempts begin one interval from now.
    void begin();
    // Opened or closed by hand, or opened by an attempt: no more attempts.
    void end();
    bool active() const { return m_active; }
    // An attempt is running now.
    bool trying() const { return m_busy; }
    // Attempts since begin(), the running one included.
    int attempts() const { return m_attempts; }

private:
    void tick();

    std::function<bool()> m_attempt;
    std::function<void()> m_changed;
    std::function<bool()> m_camera_busy;
    QTimer m_timer;
    int m_interval_ms = kMinReconnectMs;
    bool m_active = false;
    bool m_busy = false;
    int m_attempts = 0;
    // Cleared by the destructor: an attempt that returns into a panel gone
    // touches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orv
