#pragma once
// A capture callback for provider tests: counts frames, keeps the latest
// one, and lets a test wait for a number of frames.

#include <camera_sdk.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace orv_test {

class FrameSink
{
public:
    static void callback(orv_sdk::FrameData *frame)
    {
        static_cast<FrameSink *>(frame->user_param)->take(*frame);
    }

    // Waits until `count` frames have arrived in all; false on time-out.
    bool wait_for(std::uint64_t count, int timeout_ms = 5000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return m_count >= count; });
    }
    std::uint64_t count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }
    // The latest frame's record (its buffer pointer is stale) and bytes.
    orv_sdk::FrameData last_record() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_record;
    }
    std::vector<std::uint8_t> last_bytes() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bytes;
    }
    // Runs inside the callback after the frame is taken (on the provider's thread).
    void set_delay(std::chrono::milliseconds delay) { m_delay_ms = static_cast<int>(delay.count()); }
    bool inside() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_inside;
    }

private:
    void take(const orv_sdk::FrameData &frame)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_inside = true;
            m_record = frame;
            const auto *bytes = static_cast<const std::uint8_t *>(frame.image_buf);
            m_bytes.assign(bytes, bytes + frame.image_size);
        }
        if (const int delay = m_delay_ms.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_inside = false;
            ++m_count;
        }
        m_cv.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::uint64_t m_count = 0;
    orv_sdk::FrameData m_record{};
    std::vector<std::uint8_t> m_bytes;
    std::atomic<int> m_delay_ms{0};
    bool m_inside = false;
};

} // namespace orv_test
