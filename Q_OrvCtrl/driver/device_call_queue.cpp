#include "device_call_queue.h"

#include <map>

namespace {

struct Queues {
    std::mutex mutex;
    std::map<const orv_sdk::CameraSdk *, std::weak_ptr<DeviceCallQueue>> of;
};

Queues &queues()
{
    static Queues q;
    return q;
}

} // namespace

std::shared_ptr<DeviceCallQueue> DeviceCallQueue::of_provider(const orv_sdk::CameraSdk *sdk)
{
    Queues &q = queues();
    std::lock_guard<std::mutex> lock(q.mutex);
    std::shared_ptr<DeviceCallQueue> queue = q.of[sdk].lock();
    if (!queue) {
        // A provider freed and another made at its address finds an expired
        // entry here, never a live queue of the old one.
        queue = std::make_shared<DeviceCallQueue>();
        q.of[sdk] = queue;
    }
    return queue;
}

DeviceCallQueue::DeviceCallQueue()
    : m_thread([this] { run(); })
{
}

DeviceCallQueue::~DeviceCallQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void DeviceCallQueue::post(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void DeviceCallQueue::drain()
{
    if (on_queue_thread())
        return;
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
    post([&] {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ran.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    ran.wait(lock, [&] { return done; });
}

void DeviceCallQueue::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        // Jobs still queued at the end run: each may be a device's close.
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}
