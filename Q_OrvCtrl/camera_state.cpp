/*
 * Works out what the picture on the display stands for and words it for the status line and for
 * hosts. Each query asks the driver again and combines the answer with three things kept here: the
 * frozen file's name, the counter of shown frames and whether a camera frame is on the display.
 * state() makes the decision, and the dimming, the text and the map build on it. The panel must
 * report each picture it shows and each open, or the counts and the dimming go stale.
 */
#include "camera_state.h"

#include <qcamerainterface.h>

#include <opencv2/core.hpp>

namespace orv {

namespace {

QString fps(double value)
{
    return QString::number(value, 'f', 1);
}

QString seconds(qint64 ms)
{
    // One decimal is kept: 2540 ms gives "2.5".
    return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1);
}

} // namespace

QString state_name(CameraState state)
{
    switch (state) {
    case CameraState::live:
        return QStringLiteral("LIVE");
    case CameraState::trigger:
        return QStringLiteral("TRIGGER");
    case CameraState::frozen:
        return QStringLiteral("FROZEN");
    case CameraState::lost:
        return QStringLiteral("LOST");
    case CameraState::closed:
        break;
    }
    // Closed shares this return with values outside the enum, so a name always comes back.
    return QStringLiteral("CLOSED");
}

void CameraStateView::frame_shown(std::uint64_t frame_number)
{
    m_shown.record(true, frame_number, true);
    m_showing_camera_frame = true;
}

bool CameraStateView::dims_picture(CameraDH &cam) const
{
    // A frozen file is never dimmed, since state() then answers frozen even if the camera is gone.
    const CameraState now = state(cam);
    return m_showing_camera_frame && (now == CameraState::closed || now == CameraState::lost);
}

void CameraStateView::camera_opened()
{
    // The camera-frame flag stays as it is: an open alone does not change the picture on the
    // display.
    m_shown.reset();
}

CameraState CameraStateView::state(CameraDH &cam) const
{
    // The frozen file is tested first, so a camera still running behind it is reported as FROZEN,
    // not LIVE or TRIGGER.
    if (!m_frozen_file.isEmpty())
        return CameraState::frozen;
    if (!cam.is_open())
        return cam.is_lost() ? CameraState::lost : CameraState::closed;
    return cam.trigger_mode_on() ? CameraState::trigger : CameraState::live;
}

QString CameraStateView::status_text(CameraDH &cam) const
{
    const CameraState now = state(cam);
    const QString name = state_name(now);
    switch (now) {
    case CameraState::live: {
        // The received rate and the losses come from the driver's counters, the shown rate from
        // this view's own, so the two rates can differ.
        const FrameCounts received = cam.frame_counts();
        return QStringLiteral("%1  %2 fps received, %3 shown, %4 lost")
            .arg(name, fps(received.received_fps), fps(m_shown.counts().received_fps))
            .arg(received.lost());
    }
    case CameraState::trigger: {
        bool answered = true;
        const qint64 since = cam.ms_since_trigger(&answered);
        // A negative time means there is no trigger to count from, so it must be ruled out before
        // the answered flag or the time is used.
        if (since < 0)
            return QStringLiteral("%1  waiting for a trigger").arg(name);
        if (!answered)
            return QStringLiteral("%1  waiting for the frame, %2 s").arg(name, seconds(since));
        return QStringLiteral("%1  %2 s since the last trigger").arg(name, seconds(since));
    }
    case CameraState::frozen:
        // Both texts go in with one arg() call, so a file name that contains "%1" is not taken for
        // a place marker.
        return QStringLiteral("%1  %2").arg(name, m_frozen_file);
    case CameraState::lost:
        return QStringLiteral("%1  %2").arg(name, QString::fromUtf8("相机连接中断"));
    case CameraState::closed:
        break;
    }
    return name;
}

QVariantMap CameraStateView::status_map(CameraDH &cam, const cv::Mat &working) const
{
    // Each set of counts is read once, so the entries taken from it belong to the same moment.
    const FrameCounts received = cam.frame_counts();
    const FrameCounts shown = m_shown.counts();
    const orv_sdk::StreamStatistics stream = cam.stream_statistics();
    QVariantMap map;
    map.insert(QStringLiteral("state"), state_name(state(cam)));
    map.insert(QStringLiteral("camera"), cam.camera_name());
    map.insert(QStringLiteral("width"), working.cols);
    map.insert(QStringLiteral("height"), working.rows);
    map.insert(QStringLiteral("fps_received"), received.received_fps);
    map.insert(QStringLiteral("fps_shown"), shown.received_fps);
    // The counts are cast to qulonglong, a type QVariant takes directly.
    map.insert(QStringLiteral("completed"), static_cast<qulonglong>(received.completed));
    map.insert(QStringLiteral("incomplete"), static_cast<qulonglong>(received.incomplete));
    map.insert(QStringLiteral("missing"), static_cast<qulonglong>(received.missing));
    map.insert(QStringLiteral("lost"), static_cast<qulonglong>(received.lost()));
    map.insert(QStringLiteral("frame_numbers"), static_cast<qulonglong>(received.span));
    map.insert(QStringLiteral("delivered"), static_cast<qulonglong>(received.delivered));
    map.insert(QStringLiteral("shown"), static_cast<qulonglong>(shown.completed));
    map.insert(QStringLiteral("resend_requests"), static_cast<qulonglong>(stream.resend_requests));
    map.insert(QStringLiteral("resent_packets"), static_cast<qulonglong>(stream.resent_packets));
    map.insert(QStringLiteral("missing_packets"), static_cast<qulonglong>(stream.missing_packets));
    map.insert(QStringLiteral("trigger_mode"), cam.trigger_mode_on());
    // A camera that is not open leaves both keys out, so a host must test for the key instead of
    // reading 0 as a value.
    if (cam.is_open()) {
        double value = 0.0;
        if (cam.known_exposure(value))
            map.insert(QStringLiteral("exposure_us"), value);
        if (cam.known_gain(value))
            map.insert(QStringLiteral("gain_db"), value);
    }
    if (!m_frozen_file.isEmpty())
        map.insert(QStringLiteral("frozen_file"), m_frozen_file);
    return map;
}

} // namespace orv
