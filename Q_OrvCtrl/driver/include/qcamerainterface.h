#pragma once
// CameraDH: the camera driver, the only user of the camera SDK layer.
// All operations run on the GUI thread; only capture_callback runs on the
// SDK's acquisition thread.

#include "frame_handover.h"
#include "q_orvdriver_export.h"

#include <camera_sdk.h>

#include <QObject>
#include <opencv2/core.hpp>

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

signals:
    void sig_image(cv::Mat *img_src);

private slots:
    void copy_to_image(cv::Mat &src, cv::Mat &dst);

private:
    static void capture_callback(orv_sdk::FrameData *frame);
    void on_frame(const orv_sdk::FrameData &frame);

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
};
