/*
 * Keeps running frame totals and a ring of the latest kRecent arrival times, all under one mutex.
 * Each record() adds a frame and the numbers skipped since the one before; counts() copies the
 * totals and works out the rate and mean interval from the ring when asked. After reset() the next
 * frame starts the numbering afresh.
 */
#include "frame_counters.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kLast16BitId = 0xffff;
constexpr auto kRateWindow = std::chrono::seconds(1);

// Frame numbers skipped between `last` and `id`.
std::uint64_t gap(std::uint64_t last, std::uint64_t id)
{
    if (id > last)
        return id - last - 1;
    // 16-bit numbering goes on at 1 after 65535.
    if (last <= kLast16BitId && id >= 1 && last > kLast16BitId / 2 && id < kLast16BitId / 2)
        return (kLast16BitId - last) + (id - 1);
    // A repeated number, or a drop that is no wrap, such as 500 to 3, adds nothing; subtracting
    // there would underflow the unsigned type.
    return 0;
}

} // namespace

void FrameCounters::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_counts = FrameCounts();
    // The old times stay in the ring, but with no records counts() reads none of them.
    m_records = 0;
    m_have_id = false;
}

void FrameCounters::record(bool complete, std::uint64_t frame_id, bool delivered, Clock::time_point at)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++(complete ? m_counts.completed : m_counts.incomplete);
    if (delivered)
        ++m_counts.delivered;
    if (m_have_id)
        m_counts.missing += gap(m_counts.last_id, frame_id);
    else
        m_counts.first_id = frame_id;
    m_counts.last_id = frame_id;
    m_have_id = true;
    m_recent[m_records % kRecent] = at;
    ++m_records;
}

FrameCounts FrameCounters::counts(Clock::time_point now) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    FrameCounts counts = m_counts;
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(m_records, kRecent));
    std::size_t recent = 0;
    for (std::size_t i = 0; i < kept; ++i)
        recent += now - m_recent[i] <= kRateWindow ? 1 : 0;
    counts.received_fps = static_cast<double>(recent);
    if (kept >= 2) {
        const Clock::time_point newest = m_recent[(m_records - 1) % kRecent];
        // Slot 0 until the ring has wrapped, then the slot the next record overwrites. Five kept
        // times spanning 400 ms hold four intervals, so the mean is 100 ms.
        const Clock::time_point oldest = m_recent[(m_records - kept) % kRecent];
        counts.mean_interval_ms =
            std::chrono::duration<double, std::milli>(newest - oldest).count() / static_cast<double>(kept - 1);
    }
    return counts;
}

std::uint64_t FrameCounters::records() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}
