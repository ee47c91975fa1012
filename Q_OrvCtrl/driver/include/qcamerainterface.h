#pragma once
// CameraDH: the camera driver, the only user of the camera SDK layer.
// Its operations are called on the GUI thread; capture_callback runs on the
// SDK's acquisition thread.
//
// Device calls: every call into the provider runs on the provider's
// DeviceCallQueue, never on the GUI thread, since a camera that has gone
// away can hold a call for seconds. An operation that needs the camera's
// answer (a read-back, whether it took a value) posts its calls and keeps
// the GUI's event loop running until the answer comes or the camera is
// taken for lost, whichever is first: the picture, the timers and the
// other panels go on meanwhile, and a loss found while waiting ends the
// wait at once (the call's answer is then ErrorDeviceLost, and the call
// itself finishes on the queue, unseen). So an operation may run other
// events before it returns; the driver's state after it is the truth of
// that moment. The driver must not be deleted from within such a wait
// (waiting() tells; the panel holds back a deleteLater meanwhile). Outside a running application, on another thread and in
// the destructor the wait blocks instead (the destructor waits for the
// driver's calls still queued, at most one stuck call's time-outs).
//
// A lost camera: while acquisition runs the driver watches the device (a
// tick every kWatchIntervalMs on the GUI thread). It takes the camera for
// lost when the provider says the device no longer answers, when a device
// call answers ErrorDeviceLost, when no frame has come for
// frame_silence_limit_ms() in free run, or when a software trigger has gone
// unanswered for trigger_silence_limit_ms(). That is counted from the oldest
// trigger still unanswered (a frame answers every trigger asked before it),
// from the moment it was asked for, not from when a slow link let it out:
// triggers faster than the limit do not keep a dead camera alive. It then
// logs the camera's name and why, lets go of the device without sending it
// anything more (abandon_device), and emits loss_notice()->sig_camera_lost.
// The next open starts afresh.

#include "camera_loss_notice.h"
#include "device_call_queue.h"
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
#include <functional>
#include <memory>
#include <string>

enum eCamTriggerMode { trig_free = 0, trig_software = 1, trig_hardware = 2 };

enum QCameraControl_Type {
    Type_QC_Freerun = 0,
    Type_QC_TriggerSource = 1,
    Type_QC_Exposure = 2,
    Type_QC_Gain = 3,
};

class DeviceReplies;

class Q_ORVDRIVER_EXPORT CameraDH : public QObject
{
    Q_OBJECT

public:
    // Binds to the process default provider (orv_sdk::default_sdk()).
    CameraDH();
    ~CameraDH() override;

    int get_device_count();
    // Opens the camera listed at the address `ip` (a network camera's), or
    // the first listed when none is there; `mode` is not used. Its own
    // refresh of the device list is the only one an open needs.
    void open(std::string ip, int mode);
    // The last open's list held a camera (false when the list could not be
    // refreshed, or the open did not get to it).
    bool listed_at_open() const { return m_listed_at_open; }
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
    // A device call's wait is running the event loop: whoever owns the
    // driver must not delete it until the wait has returned.
    bool waiting() const { return m_waits > 0; }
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
    // What a job on the device queue answers: its status and the value it read.
    struct DeviceReply {
        orv_sdk::Status status = orv_sdk::ErrorDeviceLost;
        std::int64_t integer = 0;
        double real = 0.0;
    };
    // The device as the queue's thread holds it; only jobs touch it.
    struct DeviceSide {
        orv_sdk::DeviceHandle handle = nullptr;
    };
    using DeviceJob = std::function<DeviceReply(orv_sdk::CameraSdk &, DeviceSide &)>;
    // Runs `job` on the device queue and waits for its reply as the header
    // says. A failed call of a provider that then says the device is gone
    // answers ErrorDeviceLost.
    DeviceReply call_device(DeviceJob job);
    // Runs `job` on the device queue; `done` gets its reply on the GUI
    // thread, unless this driver is gone by then.
    void post_device(DeviceJob job, std::function<void(const DeviceReply &)> done);
    static DeviceJob checked(DeviceJob job);
    // True when the waits may keep the event loop running.
    bool waits_in_event_loop() const;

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
    // A frame since the unanswered trigger answers it.
    void settle_trigger();

    bool opened = false;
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
    std::shared_ptr<DeviceCallQueue> m_queue;
    std::shared_ptr<DeviceSide> m_device;
    std::unique_ptr<DeviceReplies> m_replies;
    // Raised by every loss: a wait that began before it ends.
    std::uint64_t m_losses = 0;
    // Raised by every open, close and loss: a late reply of an earlier
    // device is not applied to this one.
    std::uint64_t m_generation = 0;
    std::uint64_t m_closes = 0;
    bool m_probe_pending = false;
    int m_waits = 0;
    bool m_in_destructor = false;
    // Off from a loss to the next open: a callback still running until the
    // abandon has run on the queue shows nothing.
    std::atomic<bool> m_deliver{false};
    FrameHandover m_frames;
    FrameCounters m_counters;

    bool m_trigger_mode_on = false;
    eCamTriggerMode m_trigger_source = trig_software;
    QString m_camera_name;
    bool m_listed_at_open = false;
    bool m_lost = false;
    CameraLossNotice m_loss_notice;
    QTimer m_watch;
    // Since the last sign of life: a callback, the start, or a trigger.
    QElapsedTimer m_silence;
    std::uint64_t m_records_seen = 0;
    QElapsedTimer m_since_trigger;
    bool m_trigger_unanswered = false;
    // Since the oldest trigger not answered yet; what the loss is timed by.
    QElapsedTimer m_unanswered_since;
    std::uint64_t m_records_at_trigger = 0;
    // The unanswered wait began when the trigger was asked for.
    bool m_trigger_asked_early = false;
    double m_exposure_us = 0.0; // as last read or set
    bool m_exposure_known = false;
    double m_gain_db = 0.0;
    bool m_gain_known = false;
};
