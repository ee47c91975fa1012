#pragma once
// DeviceCallQueue: the one thread that talks to a camera provider. A
// provider (Aravis's above all) is not made for calls from several threads,
// and a call to a camera that has gone away can wait out the link's
// time-outs for seconds: so every device call of every driver on one
// provider runs here, in the order posted, and never on the GUI thread.
//
// Jobs run one at a time, in posting order, on the queue's thread; a job
// posted while another is stuck waits behind it. The queue of a provider is
// shared by the drivers that use it and ends (after its last job) with the
// last of them. Any thread may post.

#include "q_orvdriver_export.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace orv_sdk {
class CameraSdk;
}

class Q_ORVDRIVER_EXPORT DeviceCallQueue
{
public:
    // The queue of `sdk`, made on first use.
    static std::shared_ptr<DeviceCallQueue> of_provider(const orv_sdk::CameraSdk *sdk);

    DeviceCallQueue();
    ~DeviceCallQueue();
    DeviceCallQueue(const DeviceCallQueue &) = delete;
    DeviceCallQueue &operator=(const DeviceCallQueue &) = delete;

    void post(std::function<void()> job);
    // Returns once every job posted before it has run. Blocks the caller:
    // for a driver going away, never for the GUI's work.
    void drain();
    // True on the queue's own thread.
    bool on_queue_thread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false;
    std::thread m_thread; // last: starts once the rest is made
};
