#pragma once
// The built-in virtual camera: one device, a 1292 x 964 grey or Bayer
// sensor, acquisition on a thread of its own, free run or one frame per
// software trigger, exposure time and gain that change the brightness.
//
// Features and their kinds:
//   commands      acquisition start, acquisition stop, software trigger
//   enumerations  trigger mode (0, 1), trigger source (0, 1), colour filter
//                 (read only, colour sensor only)
//   floats        exposure time (1 to 1000000 us, brightness proportional,
//                 100 us, the start value, shows the picture as it is), gain (0 to 24 dB)
//   integers      width, height, payload size (read only)
// An unknown feature answers ErrorNotImplemented, a feature of another kind
// ErrorInvalidParameter, a value out of range ErrorInvalidParameter.
//
// The device opens by index "1", by its serial number "ORV-VC-0001" or by
// its user id "virtual"; one owner at a time (ErrorBusy otherwise).
//
// Fault switches, for tests that need a camera to fail without a network:
// a lost camera (unplugged: no frames, every device call ErrorDeviceLost,
// not listed), and frames that arrive incomplete or never.

#include "orv_camera_sdk_export.h"
#include "camera_sdk.h"
#include "virtual_camera_config.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orv_sdk {

class FrameSynth;

class ORV_CAMERA_SDK_EXPORT VirtualCamera : public CameraSdk
{
public:
    explicit VirtualCamera(const VirtualCameraConfig &config = VirtualCameraConfig());
    ~VirtualCamera() override;
    VirtualCamera(const VirtualCamera &) = delete;
    VirtualCamera &operator=(const VirtualCamera &) = delete;

    Status init_lib() override;
    Status close_lib() override;
    Status update_device_list(std::uint32_t *device_count, std::uint32_t timeout_ms) override;
    Status get_all_device_info(DeviceInfo *infos, std::size_t *buffer_size) override;
    Status open_device(const OpenParam *param, DeviceHandle *handle) override;
    Status close_device(DeviceHandle handle) override;
    Status is_implemented(DeviceHandle handle, FeatureId feature, bool *implemented) override;
    Status get_int(DeviceHandle handle, FeatureId feature, std::int64_t *value) override;
    Status set_float(DeviceHandle handle, FeatureId feature, double value) override;
    Status get_float(DeviceHandle handle, FeatureId feature, double *value) override;
    Status get_enum(DeviceHandle handle, FeatureId feature, std::int64_t *value) override;
    Status set_enum(DeviceHandle handle, FeatureId feature, std::int64_t value) override;
    Status send_command(DeviceHandle handle, FeatureId feature) override;
    Status register_capture_callback(DeviceHandle handle, void *user_param,
                                     CaptureCallback callback) override;
    Status unregister_capture_callback(DeviceHandle handle) override;
    Status is_connected(DeviceHandle handle, bool *connected) override;
    Status get_stream_statistics(DeviceHandle handle, StreamStatistics *statistics) override;

    // Unplugs (true) or plugs back (false) the camera. An open device that
    // was lost stays lost until it is closed and opened again, as a real
    // camera's connection does.
    void set_lost(bool lost);
    // From now on every `incomplete_every`-th frame arrives with a non-zero
    // status and no pixels, and every `missing_every`-th frame number is
    // skipped without a frame; 0 turns a fault off. A frame number both
    // would hit is skipped.
    void set_frame_faults(int incomplete_every, int missing_every);

    // The panel's settings start at this exposure too.
    static constexpr double kReferenceExposureUs = 100.0;
    static constexpr const char *kSerialNumber = "ORV-VC-0001";
    static constexpr const char *kUserId = "virtual";

private:
    enum class Kind { Command, Enumeration, Float, Integer };
    // Ok when the feature exists on this sensor with that kind. Caller holds m_mutex.
    Status check_feature(FeatureId feature, Kind kind) const;
    Status check_device(DeviceHandle handle) const;
    // The device first, then the feature and its kind.
    Status check_access(DeviceHandle handle, FeatureId feature, Kind kind) const;
    DeviceHandle device_handle() const;
    bool matches_device(const OpenParam &param) const;
    void start_acquisition();
    void stop_acquisition(std::unique_lock<std::mutex> &lock);
    void close_device_locked(std::unique_lock<std::mutex> &lock);
    void acquisition_loop();
    void deliver_frame(std::unique_lock<std::mutex> &lock);

    const VirtualCameraConfig m_config;

    mutable std::mutex m_mutex; // guards everything below up to m_thread
    std::condition_variable m_wake;
    bool m_lib_open = false;
    bool m_device_open = false;
    bool m_acquiring = false;
    bool m_stop_thread = false;
    std::int64_t m_trigger_mode = TriggerModeOff;
    std::int64_t m_trigger_source = TriggerSourceSoftware;
    double m_exposure_us = kReferenceExposureUs;
    double m_gain_db = 0.0;
    std::uint64_t m_pending_triggers = 0;
    std::uint64_t m_frame_id = 0;
    bool m_unplugged = false;
    bool m_session_lost = false; // the open device was unplugged
    int m_incomplete_every = 0;
    int m_missing_every = 0;
    StreamStatistics m_statistics;
    std::unique_ptr<FrameSynth> m_synth; // made on first open
    std::vector<std::uint8_t> m_frame;   // only the acquisition thread writes it
    std::thread m_thread;

    // Held while the callback runs, so that unregistration waits for it.
    std::mutex m_callback_mutex;
    CaptureCallback m_callback = nullptr;
    void *m_user_param = nullptr;

    int m_device_token = 0;
};

} // namespace orv_sdk
