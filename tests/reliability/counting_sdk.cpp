#include "counting_sdk.h"

using namespace orv_sdk;

CountingSdk::CountingSdk(std::shared_ptr<CameraSdk> inner) : m_inner(std::move(inner)) {}

std::vector<CountingSdk::Clock::time_point> CountingSdk::arrivals() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_arrivals;
}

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
        std::lock_guard<std::mutex> lock(self->m_mutex);
        if (self->m_arrivals.size() < self->m_arrival_limit)
            self->m_arrivals.push_back(Clock::now());
    }
    ++self->m_delivered;
    frame->user_param = self->m_user_param;
    self->m_callback(frame);
}

Status CountingSdk::register_capture_callback(DeviceHandle handle, void *user_param, CaptureCallback callback)
{
    m_callback = callback;
    m_user_param = user_param;
    return m_inner->register_capture_callback(handle, this, &CountingSdk::relay);
}

Status CountingSdk::unregister_capture_callback(DeviceHandle handle) { return m_inner->unregister_capture_callback(handle); }
Status CountingSdk::init_lib() { return m_inner->init_lib(); }
Status CountingSdk::close_lib() { return m_inner->close_lib(); }
Status CountingSdk::update_device_list(std::uint32_t *count, std::uint32_t timeout_ms) { return m_inner->update_device_list(count, timeout_ms); }
Status CountingSdk::get_all_device_info(DeviceInfo *infos, std::size_t *size) { return m_inner->get_all_device_info(infos, size); }
Status CountingSdk::open_device(const OpenParam *param, DeviceHandle *handle) { return m_inner->open_device(param, handle); }
Status CountingSdk::close_device(DeviceHandle handle) { return m_inner->close_device(handle); }
Status CountingSdk::is_implemented(DeviceHandle h, FeatureId f, bool *v) { return m_inner->is_implemented(h, f, v); }
Status CountingSdk::get_int(DeviceHandle h, FeatureId f, std::int64_t *v) { return m_inner->get_int(h, f, v); }
Status CountingSdk::set_float(DeviceHandle h, FeatureId f, double v) { return m_inner->set_float(h, f, v); }
Status CountingSdk::get_enum(DeviceHandle h, FeatureId f, std::int64_t *v) { return m_inner->get_enum(h, f, v); }
Status CountingSdk::set_enum(DeviceHandle h, FeatureId f, std::int64_t v) { return m_inner->set_enum(h, f, v); }
Status CountingSdk::send_command(DeviceHandle h, FeatureId f) { return m_inner->send_command(h, f); }
