/*
 * Lets callers hold a working CameraSdk object even when no camera backend is wanted or available,
 * so they need no null checks of their own. Enumeration succeeds with zero devices, which steers a
 * caller away from opening anything. The class adds no data members, so one object can serve
 * several users without them affecting each other. An override added here should keep to that
 * pattern: report emptiness through the outputs, or fail, but hand out no handle.
 */
#pragma once
// A provider that finds no camera: the library opens and closes, the device
// list stays empty and every device operation fails.

#include "orv_camera_sdk_export.h"
#include "camera_sdk.h"

namespace orv_sdk {

class ORV_CAMERA_SDK_EXPORT NullSdk : public CameraSdk
{
public:
    Status init_lib() override;
    Status close_lib() override;
    Status update_device_list(std::uint32_t *device_count, std::uint32_t timeout_ms) override;
    Status get_all_device_info(DeviceInfo *infos, std::size_t *buffer_size) override;
    Status open_device(const OpenParam *param, DeviceHandle *handle) override;
    Status close_device(DeviceHandle handle) override;
    Status is_implemented(DeviceHandle handle, FeatureId feature, bool *implemented) override;
    Status get_int(DeviceHandle handle, FeatureId feature, std::int64_t *value) override;
    Status set_float(DeviceHandle handle, FeatureId feature, double value) override;
    Status get_enum(DeviceHandle handle, FeatureId feature, std::int64_t *value) override;
    Status set_enum(DeviceHandle handle, FeatureId feature, std::int64_t value) override;
    Status send_command(DeviceHandle handle, FeatureId feature) override;
    Status register_capture_callback(DeviceHandle handle, void *user_param,
                                     CaptureCallback callback) override;
    Status unregister_capture_callback(DeviceHandle handle) override;
};

} // namespace orv_sdk
