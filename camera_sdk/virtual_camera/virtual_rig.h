#pragma once
// Several virtual cameras behind one library, as a line with a camera per
// station has them: ORV_VIRTUAL_DEVICES sets how many (the default, one,
// is the plain virtual camera).
//
// The devices are listed in order, with serial numbers ORV-VC-0001,
// ORV-VC-0002, ... An open by index n takes the n-th device that is not
// open yet, so that every panel's fixed record "1" gets a camera of its own
// while one is free; an open by serial number takes that device, and by
// the user id "virtual" the first free one. Each device runs, triggers and
// closes on its own; the library's start and close act on all.

#include "orv_camera_sdk_export.h"
#include "camera_sdk.h"
#include "virtual_camera_config.h"

#include <memory>
#include <mutex>
#include <vector>

namespace orv_sdk {

class VirtualCamera;

class ORV_CAMERA_SDK_EXPORT VirtualRig : public CameraSdk
{
public:
    // config.devices cameras, each made with the rest of `config`.
    explicit VirtualRig(const VirtualCameraConfig &config);
    ~VirtualRig() override;
    VirtualRig(const VirtualRig &) = delete;
    VirtualRig &operator=(const VirtualRig &) = delete;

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

private:
    struct Device {
        std::unique_ptr<VirtualCamera> camera;
        DeviceHandle handle = nullptr; // null while closed
    };
    // `call` on the device that handed out `handle`; ErrorInvalidHandle
    // when none did.
    template <typename Call>
    Status forward(DeviceHandle handle, Call call);
    // The device an open names, or -1.
    int chosen_device(const OpenParam &param) const;

    std::vector<Device> m_devices;
    mutable std::mutex m_mutex; // guards the handles
};

} // namespace orv_sdk
