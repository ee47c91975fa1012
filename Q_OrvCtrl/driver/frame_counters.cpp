#include "frame_counters.h"

#include <algorithm>

namespace {

constexpr std::int64_t kLast16BitId = 0xffff;
constexpr auto kRateWindow = std::chrono::seconds(1);

// How far `id` lies after `last`, negative for a frame that comes late.
// Numbers of 16 bits run 1 .. 65535 and go on at 1.
std::int64_t ahead(std::uint64_t last, std::uint64_t id)
{
    const auto a = static_cast<std::int64_t>(last);
    const auto b = static_cast<std::int64_t>(id);
    if (a < 1 || b < 1 || a > kLast16BitId || b > kLast16BitId)
        return b - a;
    std::int64_t d = ((b - a) % kLast16BitId + kLast16BitId) % kLast16BitId;
    if (d > kLast16BitId / 2)
        d -= kLast16BitId;
    return d;
}

} // namespace

void FrameCounters::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_counts = FrameCounts();
    m_records = 0;
    m_unnumbered = 0;
    m_seen.fill(0);
    m_have_id = false;
}

void FrameCounters::record(bool complete, std::uint64_t frame_id, bool delivered, Clock::time_point at)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recent[m_records % kRecent] = at;
    ++m_records;
    if (delivered)
        ++m_counts.delivered;
    // A number seen already: the stream gave the same frame up once more.
    std::uint64_t &seen = m_seen[frame_id % kSeen];
    if (frame_id != 0 && seen == frame_id) {
        ++m_counts.duplicated;
        return;
    }
    seen = frame_id;
    ++(complete ? m_counts.completed : m_counts.incomplete);
    if (frame_id == 0) {
        // A frame given up before any of it came has no number (GigE
        // Vision never uses 0): it fills a gap already counted, or the next.
        if (m_counts.missing > 0)
            --m_counts.missing;
        else
            ++m_unnumbered;
    } else if (!m_have_id) {
        m_counts.first_id = frame_id;
        m_counts.last_id = frame_id;
        m_counts.span = 1;
        m_have_id = true;
    } else {
        const std::int64_t d = ahead(m_counts.last_id, frame_id);
        if (d > 0) {
            const std::uint64_t skipped = static_cast<std::uint64_t>(d - 1);
            const std::uint64_t known = std::min(skipped, m_unnumbered);
            m_unnumbered -= known;
            m_counts.missing += skipped - known;
            m_counts.span += static_cast<std::uint64_t>(d);
            m_counts.last_id = frame_id;
        } else if (d < 0) {
            const std::int64_t before_first = ahead(m_counts.first_id, frame_id);
            if (before_first < 0) {
                // Later than frames numbered after it, and before the first.
                m_counts.missing += static_cast<std::uint64_t>(-before_first - 1);
                m_counts.span += static_cast<std::uint64_t>(-before_first);
                m_counts.first_id = frame_id;
            } else if (m_counts.missing > 0) {
                // A frame given up late (a resend that failed) fills its gap.
                --m_counts.missing;
            }
        }
    }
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
