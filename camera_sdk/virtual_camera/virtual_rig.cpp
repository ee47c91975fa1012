/*
 * Presents several VirtualCamera objects as one camera library with one device list. An open picks
 * a device and stores the handle its camera gives out; later calls find the camera by that handle
 * and pass through to it. The stored handle also marks the device as taken, so m_mutex covers
 * reading and writing it. The list itself is filled in the constructor and keeps its entries from
 * then on, which lets a camera pointer be used after the lock is released.
 */
#include "virtual_rig.h"

#include "virtual_camera.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace orv_sdk {

namespace {

// Index 0 gives "ORV-VC-0001", the same text as VirtualCamera::kSerialNumber.
std::string serial_of(std::size_t index)
{
    char serial[32];
    std::snprintf(serial, sizeof serial, "ORV-VC-%04u", static_cast<unsigned>(index + 1));
    return serial;
}

// 1-based position in a decimal text; 0 for anything else.
std::size_t position_of(const char *content)
{
    std::size_t position = 0;
    for (const char *c = content; *c; ++c) {
        // The limit is tested before each digit is added, so the result can't pass 10009 or
        // overflow: "12" goes 0, 1, 12, while "100000" gives 0.
        if (*c < '0' || *c > '9' || position > 1000)
            return 0;
        position = position * 10 + static_cast<std::size_t>(*c - '0');
    }
    return position;
}

} // namespace

VirtualRig::VirtualRig(const VirtualCameraConfig &config)
{
    for (int i = 0; i < std::max(1, config.devices); ++i)
        m_devices.push_back(Device{std::make_unique<VirtualCamera>(config), nullptr});
}

// Defined here, where VirtualCamera is a complete type, because the unique_ptr members delete it.
VirtualRig::~VirtualRig() = default;

// The first failure, after every device was asked.
Status VirtualRig::init_lib()
{
    Status status = Ok;
    for (Device &d : m_devices) {
        const Status one = d.camera->init_lib();
        if (status == Ok)
            status = one;
    }
    return status;
}

Status VirtualRig::close_lib()
{
    Status status = Ok;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Device &d : m_devices) {
        const Status one = d.camera->close_lib();
        if (status == Ok)
            status = one;
        // Cleared even when this camera's close failed, so the device counts as free afterwards.
        d.handle = nullptr;
    }
    return status;
}

Status VirtualRig::update_device_list(std::uint32_t *device_count, std::uint32_t timeout_ms)
{
    for (Device &d : m_devices) {
        // Each camera is handed the same counter, so the rig's total has to be stored after the
        // loop. The full timeout goes to each camera in turn.
        const Status status = d.camera->update_device_list(device_count, timeout_ms);
        if (status != Ok)
            return status;
    }
    *device_count = static_cast<std::uint32_t>(m_devices.size());
    return Ok;
}

Status VirtualRig::get_all_device_info(DeviceInfo *infos, std::size_t *buffer_size)
{
    const std::size_t needed = m_devices.size() * sizeof(DeviceInfo);
    if (!infos || !buffer_size || *buffer_size < needed)
        return ErrorInvalidParameter;
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        std::size_t one = sizeof(DeviceInfo);
        const Status status = m_devices[i].camera->get_all_device_info(&infos[i], &one);
        if (status != Ok)
            return status;
        // chosen_device compares against serial_of, so the list must show that same text. The
        // device id counts from 0: ORV-VC-0002 is "virtual:1".
        const std::string serial = serial_of(i);
        std::snprintf(infos[i].serial_number, sizeof infos[i].serial_number, "%s", serial.c_str());
        std::snprintf(infos[i].device_id, sizeof infos[i].device_id, "virtual:%u", static_cast<unsigned>(i));
    }
    *buffer_size = needed;
    return Ok;
}

// Caller holds m_mutex, as the handles are read. A serial number returns its device even when
// taken, which lets open_device answer ErrorBusy; the other modes pass over taken devices and may
// end in -1.
int VirtualRig::chosen_device(const OpenParam &param) const
{
    std::size_t free_wanted = 0;
    switch (param.open_mode) {
    case OpenByIndex:
        free_wanted = position_of(param.content);
        break;
    case OpenByUserId:
        free_wanted = std::strcmp(param.content, VirtualCamera::kUserId) == 0 ? 1 : 0;
        break;
    case OpenBySerialNumber:
        for (std::size_t i = 0; i < m_devices.size(); ++i)
            if (serial_of(i) == param.content)
                return static_cast<int>(i);
        return -1;
    default:
        return -1;
    }
    // Counts down over free devices only, as a taken one stops the condition before the decrement.
    // With three devices and the first one open, "2" skips the first, drops to 1 at the second and
    // to 0 at the third, which is returned.
    for (std::size_t i = 0; i < m_devices.size() && free_wanted > 0; ++i)
        if (!m_devices[i].handle && --free_wanted == 0)
            return static_cast<int>(i);
    return -1;
}

Status VirtualRig::open_device(const OpenParam *param, DeviceHandle *handle)
{
    if (!param || !param->content || !handle)
        return ErrorInvalidParameter;
    // Held through the camera's open, so two opens can't pick the same free device.
    std::lock_guard<std::mutex> lock(m_mutex);
    const int chosen = chosen_device(*param);
    if (chosen < 0)
        return ErrorNotFound;
    Device &d = m_devices[static_cast<std::size_t>(chosen)];
    if (d.handle)
        return ErrorBusy;
    // Each camera of the rig is the only one of its own list.
    const OpenParam own{"1", OpenByIndex, param->access};
    const Status status = d.camera->open_device(&own, &d.handle);
    if (status != Ok) {
        // A value left here would mark the device as taken.
        d.handle = nullptr;
        return status;
    }
    *handle = d.handle;
    return Ok;
}

Status VirtualRig::close_device(DeviceHandle handle)
{
    VirtualCamera *camera = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Device &d : m_devices) {
            if (handle && d.handle == handle) {
                camera = d.camera.get();
                // Cleared under the lock, before the camera closes: of two closes racing on one
                // open device, one reaches the camera and the other gets ErrorInvalidHandle.
                d.handle = nullptr;
            }
        }
    }
    return camera ? camera->close_device(handle) : ErrorInvalidHandle;
}

// A null handle is refused first, as it would match every closed device. The call runs after the
// lock is released, so a slow call on one camera doesn't hold up the others.
template <typename Call>
Status VirtualRig::forward(DeviceHandle handle, Call call)
{
    VirtualCamera *camera = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Device &d : m_devices)
            if (handle && d.handle == handle)
                camera = d.camera.get();
    }
    return camera ? call(*camera) : ErrorInvalidHandle;
}

Status VirtualRig::is_implemented(DeviceHandle handle, FeatureId feature, bool *implemented)
{
    return forward(handle, [&](VirtualCamera &c) { return c.is_implemented(handle, feature, implemented); });
}

Status VirtualRig::get_int(DeviceHandle handle, FeatureId feature, std::int64_t *value)
{
    return forward(handle, [&](VirtualCamera &c) { return c.get_int(handle, feature, value); });
}

Status VirtualRig::set_float(DeviceHandle handle, FeatureId feature, double value)
{
    return forward(handle, [&](VirtualCamera &c) { return c.set_float(handle, feature, value); });
}

Status VirtualRig::get_float(DeviceHandle handle, FeatureId feature, double *value)
{
    return forward(handle, [&](VirtualCamera &c) { return c.get_float(handle, feature, value); });
}

Status VirtualRig::get_enum(DeviceHandle handle, FeatureId feature, std::int64_t *value)
{
    return forward(handle, [&](VirtualCamera &c) { return c.get_enum(handle, feature, value); });
}

Status VirtualRig::set_enum(DeviceHandle handle, FeatureId feature, std::int64_t value)
{
    return forward(handle, [&](VirtualCamera &c) { return c.set_enum(handle, feature, value); });
}

Status VirtualRig::send_command(DeviceHandle handle, FeatureId feature)
{
    return forward(handle, [&](VirtualCamera &c) { return c.send_command(handle, feature); });
}

Status VirtualRig::register_capture_callback(DeviceHandle handle, void *user_param, CaptureCallback callback)
{
    return forward(handle, [&](VirtualCamera &c) { return c.register_capture_callback(handle, user_param, callback); });
}

Status VirtualRig::unregister_capture_callback(DeviceHandle handle)
{
    return forward(handle, [&](VirtualCamera &c) { return c.unregister_capture_callback(handle); });
}

} // namespace orv_sdk
