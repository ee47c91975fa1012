#pragma once
// CameraDH: the camera driver, the only user of the camera SDK layer.
// All operations run on the GUI thread; only capture_callback runs on the
// SDK's acquisition thread.
//
// A lost camera: while acquisition runs the driver watches the device (a
// tick every kWatchIntervalMs on the GUI thread). It takes the camera for
// lost when the provider says the device no longer answers, when a device
// call answers ErrorDeviceLost, when no frame has come for
// frame_silence_limit_ms() in free run, or when a software trigger has gone
// unanswered for trigger_silence_limit_ms(). It then logs the camera's
// name and why, lets go of the device without sending it anything more
// (abandon_device), and emits loss_notice()->sig_camera_lost. The next
// open starts afresh.

#include "camera_loss_notice.h"
#include "frame_counters.h"
#include "frame_handover.h"
#include "q_orvdriver_export.h"

#include <camera_sdk.h>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <opencv2/core.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

enum eCamTriggerMode { trig_free = 0, trig_software = 1, trig_hardware = 2 };

enum QCameraControl_Type {
    Type_QC_Freerun = 0,
    Type_QC_TriggerSource = 1,
    Type_QC_Exposure = 2,
    Type_QC_Gain = 3,
};

class Q_ORVDRIVER_EXPORT CameraDH : public QObject
{
    Q_OBJECT

public:
    // Binds to the process default provider (orv_sdk::default_sdk()).
    CameraDH();
    ~CameraDH() override;

    int get_device_count();
    // Opens the camera listed at the address `ip` (a network camera's), or
    // the first listed when none is there; `mode` is not used.
    void open(std::string ip, int mode);
    bool init();
    void start();
    void stop();
    void close();
    bool is_open();
    void set_trigger_mode_on(bool on);
    void set_trigger_mode(eCamTriggerMode mode);
    void set_camera_para(QCameraControl_Type type, double value);
    // True when the camera took the value.
    bool set_exp_time(double value);
    // The exposure the camera reports; false when it cannot be read back.
    bool get_exp_time(double &value);
    void send_software_trigger_once();
    long grab_image(cv::Mat &frame, int n);
    cv::Mat get_image();

    // Frame hand-over (FrameHandover). The callback writes the frame matrix
    // under its lock; a receiver of sig_image copies it under the same lock.
    // These run on the GUI thread, where init replaces the matrix.
    // A receiver's one call per frame: the newest frame if `sent` is the
    // frame matrix and the frame is newer than `seen`.
    FrameHandover::Take take_frame(const cv::Mat *sent, cv::Mat &dst, std::uint64_t &seen);
    // True when m is the matrix that the callback currently writes.
    bool is_frame_matrix(const cv::Mat *m) const;
    // Copies the newest frame into dst when it is newer than `seen`, and
    // sets `seen` to its number. False (dst untouched) when no frame newer
    // than `seen` has arrived.
    bool copy_frame_if_new(cv::Mat &dst, std::uint64_t &seen);
    // Number of frames written into the frame matrix so far (first is 1).
    std::uint64_t frame_count() const;

    // Since the last open: frames counted by the driver, and what the
    // provider's stream counted (all 0 where it keeps no counts).
    FrameCounts frame_counts() const;
    orv_sdk::StreamStatistics stream_statistics();
    // Type_QC_Gain, with its answer: true when the camera took the value.
    bool set_gain(double value);
    // The gain the camera reports; false when it cannot be read back.
    bool get_gain(double &value);
    // The exposure and gain as last set or read since the open, read from
    // the camera only when not known yet: a status query must not wait on
    // a camera that has just gone silent.
    bool known_exposure(double &value);
    bool known_gain(double &value);
    // Trigger mode as last switched successfully (free run: false).
    bool trigger_mode_on() const { return m_trigger_mode_on; }
    // The source last chosen successfully.
    eCamTriggerMode trigger_source() const { return m_trigger_source; }
    // Milliseconds since the last software trigger went out; -1 when none
    // went out since the open. `answered` tells whether a frame came since.
    qint64 ms_since_trigger(bool *answered = nullptr) const;
    // The opened camera's name as the provider lists it ("" before an open).
    QString camera_name() const { return m_camera_name; }
    // The camera was lost since the last open, and not closed since.
    bool is_lost() const { return m_lost; }
    CameraLossNotice *loss_notice() { return &m_loss_notice; }

    static constexpr int kWatchIntervalMs = 100;
    // Silence that makes a free-running camera lost: four of its frame
    // intervals (as measured) and two exposures, at least 500 ms; before
    // the second frame, 1500 ms and two exposures.
    qint64 frame_silence_limit_ms() const;
    // Silence after a software trigger: 1000 ms and two exposures.
    qint64 trigger_silence_limit_ms() const;

signals:
    void sig_image(cv::Mat *img_src);

private slots:
    void copy_to_image(cv::Mat &src, cv::Mat &dst);

private:
    static void capture_callback(orv_sdk::FrameData *frame);
    void on_frame(const orv_sdk::FrameData &frame);
    void remember_camera_name();
    void watch_link();
    // True (and the camera let go of) when `status` says the device is gone,
    // or the provider says so after the failed call.
    bool lost_by(orv_sdk::Status status, const char *call);
    void drop_lost_camera(const QString &reason);
    void start_watch();
    void note_trigger(std::uint64_t records_before);

    bool opened = false;
    orv_sdk::DeviceHandle dev_handle = nullptr;
    // Views of m_frames, set by init: the frame matrix and the staging buffer.
    cv::Mat *img = nullptr;
    unsigned char *raw_buf = nullptr;
    bool is_color = false;
    std::int64_t color_filter = 0;
    bool acquiring = false;
    bool trigger_on = false;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t payload_size = 0;

    std::shared_ptr<orv_sdk::CameraSdk> m_sdk;
    bool m_lib_ok = false;
    bool m_callback_registered = false;
    FrameHandover m_frames;
    FrameCounters m_counters;

    bool m_trigger_mode_on = false;
    eCamTriggerMode m_trigger_source = trig_software;
    QString m_camera_name;
    bool m_lost = false;
    CameraLossNotice m_loss_notice;
    QTimer m_watch;
    // Since the last sign of life: a callback, the start, or a trigger.
    QElapsedTimer m_silence;
    std::uint64_t m_records_seen = 0;
    QElapsedTimer m_since_trigger;
    bool m_trigger_unanswered = false;
    std::uint64_t m_records_at_trigger = 0;
    double m_exposure_us = 0.0; // as last read or set
    bool m_exposure_known = false;
    double m_gain_db = 0.0;
    bool m_gain_known = false;
};
