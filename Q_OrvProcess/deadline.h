#pragma once
// The moment a search must stop looking for more, and whether it had to.
// The stages that can stop early ask passed(); what they skip is marked,
// so the search can say it ran out. Threads of one stage may ask at once.

#include <atomic>
#include <chrono>

namespace orv {

class Deadline
{
public:
    using Clock = std::chrono::steady_clock;

    // No limit.
    Deadline() = default;
    // `limit_ms` after `start`; 0 or less: no limit.
    Deadline(Clock::time_point start, double limit_ms)
        : m_limited(limit_ms > 0),
          m_end(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(limit_ms)))
    {
    }
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;

    // True once the time is up; the caller skips work and the deadline
    // remembers it was hit.
    bool passed() const
    {
        if (!m_limited)
            return false;
        if (m_hit.load(std::memory_order_relaxed))
            return true;
        if (Clock::now() < m_end)
            return false;
        m_hit.store(true, std::memory_order_relaxed);
        return true;
    }
    bool hit() const { return m_hit.load(std::memory_order_relaxed); }

private:
    const bool m_limited = false;
    const Clock::time_point m_end{};
    mutable std::atomic<bool> m_hit{false};
};

} // namespace orv
