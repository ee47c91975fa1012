/*
 * Collects completions under a lock and runs them in batches from Qt's event loop.
 */
#include "device_replies.h"

void DeviceReplies::push(std::function<void()> completion)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inbox.push_back(std::move(completion));
    }
    QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
}

void DeviceReplies::deliver()
{
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taking the whole inbox lets completions run unlocked, so one may push again; a deliver()
        // that finds it empty does nothing.
        ready.swap(m_inbox);
    }
    for (const std::function<void()> &completion : ready)
        if (completion)
            completion();
}
