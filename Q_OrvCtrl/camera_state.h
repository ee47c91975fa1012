#pragma once
// What the picture on the display is, as the operator must know it: a live
// stream, a camera waiting for triggers, a frozen picture file, a closed or
// a lost camera. The state is worked out from the driver and the panel each
// time it is asked, so that it cannot drift from them; CameraStateView says
// it on the picture's status line ("camera" segment) and to hosts.
//
// GUI thread only.

#include <frame_counters.h>

#include <QString>
#include <QVariantMap>

class CameraDH;

namespace cv {
class Mat;
}

namespace orv {

enum class CameraState { closed, live, trigger, frozen, lost };

// "CLOSED", "LIVE", "TRIGGER", "FROZEN", "LOST": the names hosts receive.
QString state_name(CameraState state);

class CameraStateView
{
public:
    // A picture file frozen on the display (empty: none).
    void set_frozen_file(const QString &name) { m_frozen_file = name; }
    const QString &frozen_file() const { return m_frozen_file; }

    // One of the camera's frames put on the display; `frame_number` counts
    // the driver's frames.
    void frame_shown(std::uint64_t frame_number);
    // A host's matrix or a picture file put on the display.
    void other_picture_shown() { m_showing_camera_frame = false; }
    // The display shows the camera's last frame and the camera is closed or
    // lost: that frame is shown dimmed.
    bool dims_picture(CameraDH &cam) const;
    // A new open: the shown frames are counted afresh.
    void camera_opened();
    // The automatic reconnection's attempts so far while it runs, -1 when
    // it does not: a lost camera's line says it is being tried again.
    void set_reconnect_attempts(int attempts) { m_reconnect_attempts = attempts; }

    CameraState state(CameraDH &cam) const;
    // The status line's "camera" segment for that state.
    QString status_text(CameraDH &cam) const;
    // camera_status() for hosts: state, camera, width, height (of the
    // frames shown), fps_received, fps_shown, completed, incomplete,
    // missing, lost (incomplete + missing), delivered, shown,
    // resend_requests, resent_packets, missing_packets, exposure_us and
    // gain_db (absent when the camera cannot say), trigger_mode,
    // frozen_file while frozen, and reconnect_attempts while a lost camera
    // is being tried again.
    QVariantMap status_map(CameraDH &cam, const cv::Mat &working) const;

private:
    QString m_frozen_file;
    FrameCounters m_shown;
    bool m_showing_camera_frame = false;
    int m_reconnect_attempts = -1;
};

} // namespace orv
