/*
 * Passes calls on to an inner camera provider and puts itself only in the capture path.
 * Registering swaps the caller's callback for relay(), which records the frame's arrival and then
 * calls the caller's own. The count is atomic and the arrival list sits behind m_mutex, so a test
 * can read both while frames come in.
 */
#include "counting_sdk.h"

using namespace orv_sdk;

CountingSdk::CountingSdk(std::shared_ptr<CameraSdk> inner) : m_inner(std::move(inner)) {}

std::vector<CountingSdk::Clock::time_point> CountingSdk::arrivals() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_arrivals;
}

// Sets a cap but drops nothing already stored. The cap starts at 0, so until this is called frames
// are counted but no times are kept.
void CountingSdk::keep_arrivals(std::size_t limit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_arrival_limit = limit;
    m_arrivals.reserve(limit);
}

void CountingSdk::relay(FrameData *frame)
{
    auto *self = static_cast<CountingSdk *>(frame->user_param);
    {
        // Taking the time under the lock keeps the list in ascending order. The lock ends with
        // this block, so the callback does not run while it is held.
        std::lock_guard<std::mutex> lock(self->m_mutex);
        if (self->m_arrivals.size() < self->m_arrival_limit)
            self->m_arrivals.push_back(Clock::now());
    }
    // Counted before the callback runs, so a frame call it queues can't be handled ahead of its
    // own count.
    ++self->m_delivered;
    frame->user_param = self->m_user_param;
    self->m_callback(frame);
}

Status CountingSdk::register_capture_callback(DeviceHandle handle, void *user_param, CaptureCallback callback)
{
    m_callback = callback;
    m_user_param = user_param;
    // The inner provider gets a bare pointer to this object, which must therefore outlive the
    // registration.
    return m_inner->register_capture_callback(handle, this, &CountingSdk::relay);
}

Status CountingSdk::unregister_capture_callback(DeviceHandle handle)
{
    return m_inner->unregister_capture_callback(handle);
}

Status CountingSdk::init_lib()
{
    return m_inner->init_lib();
}

Status CountingSdk::close_lib()
{
    return m_inner->close_lib();
}

Status CountingSdk::update_device_list(std::uint32_t *device_count, std::uint32_t timeout_ms)
{
    return m_inner->update_device_list(device_count, timeout_ms);
}

Status CountingSdk::get_all_device_info(DeviceInfo *infos, std::size_t *buffer_size)
{
    return m_inner->get_all_device_info(infos, buffer_size);
}

Status CountingSdk::open_device(const OpenParam *param, DeviceHandle *handle)
{
    return m_inner->open_device(param, handle);
}

Status CountingSdk::close_device(DeviceHandle handle)
{
    return m_inner->close_device(handle);
}

Status CountingSdk::is_implemented(DeviceHandle handle, FeatureId feature, bool *implemented)
{
    return m_inner->is_implemented(handle, feature, implemented);
}

Status CountingSdk::get_int(DeviceHandle handle, FeatureId feature, std::int64_t *value)
{
    return m_inner->get_int(handle, feature, value);
}

Status CountingSdk::set_float(DeviceHandle handle, FeatureId feature, double value)
{
    return m_inner->set_float(handle, feature, value);
}

Status CountingSdk::get_enum(DeviceHandle handle, FeatureId feature, std::int64_t *value)
{
    return m_inner->get_enum(handle, feature, value);
}

Status CountingSdk::set_enum(DeviceHandle handle, FeatureId feature, std::int64_t value)
{
    return m_inner->set_enum(handle, feature, value);
}

Status CountingSdk::send_command(DeviceHandle handle, FeatureId feature)
{
    return m_inner->send_command(handle, feature);
}
