#pragma once
// Stands between CameraDH and a real provider and notes when each frame
// reaches the driver's capture callback, so that a test can tell how many
// frames the camera delivered and when, without reaching into the driver.

#include <camera_sdk.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CountingSdk : public orv_sdk::CameraSdk
{
public:
    using Clock = std::chrono::steady_clock;

    explicit CountingSdk(std::shared_ptr<orv_sdk::CameraSdk> inner);

    std::uint64_t delivered() const { return m_delivered.load(); }
    // Arrival times of the frames so far; keeps at most `limit` of them.
    std::vector<Clock::time_point> arrivals() const;
    void keep_arrivals(std::size_t limit);

    orv_sdk::Status init_lib() override;
    orv_sdk::Status close_lib() override;
    orv_sdk::Status update_device_list(std::uint32_t *device_count, std::uint32_t timeout_ms) override;
    orv_sdk::Status get_all_device_info(orv_sdk::DeviceInfo *infos, std::size_t *buffer_size) override;
    orv_sdk::Status open_device(const orv_sdk::OpenParam *param, orv_sdk::DeviceHandle *handle) override;
    orv_sdk::Status close_device(orv_sdk::DeviceHandle handle) override;
    orv_sdk::Status is_implemented(orv_sdk::DeviceHandle handle, orv_sdk::FeatureId feature,
                                   bool *implemented) override;
    orv_sdk::Status get_int(orv_sdk::DeviceHandle handle, orv_sdk::FeatureId feature,
                            std::int64_t *value) override;
    orv_sdk::Status set_float(orv_sdk::DeviceHandle handle, orv_sdk::FeatureId feature,
                              double value) override;
    orv_sdk::Status get_enum(orv_sdk::DeviceHandle handle, orv_sdk::FeatureId feature,
                             std::int64_t *value) override;
    orv_sdk::Status set_enum(orv_sdk::DeviceHandle handle, orv_sdk::FeatureId feature,
                             std::int64_t value) override;
    orv_sdk::Status send_command(orv_sdk::DeviceHandle handle, orv_sdk::FeatureId feature) override;
    orv_sdk::Status register_capture_callback(orv_sdk::DeviceHandle handle, void *user_param,
                                              orv_sdk::CaptureCallback callback) override;
    orv_sdk::Status unregister_capture_callback(orv_sdk::DeviceHandle handle) override;

private:
    static void relay(orv_sdk::FrameData *frame);

    std::shared_ptr<orv_sdk::CameraSdk> m_inner;
    // Written before the inner provider may call relay(), read only there.
    orv_sdk::CaptureCallback m_callback = nullptr;
    void *m_user_param = nullptr;
    std::atomic<std::uint64_t> m_delivered{0};
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_arrivals;
    std::size_t m_arrival_limit = 0;
};
