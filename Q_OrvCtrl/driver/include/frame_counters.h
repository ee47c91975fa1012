#pragma once
// FrameCounters: what became of the frames a camera sent since it was
// opened, counted on the capture thread and read on any other.
//
// Every capture callback is one record: a frame with status 0 is
// completed, any other status incomplete (the provider dropped or could not
// finish it). Frames that never reached the callback are missing: the gaps
// in the camera's frame numbers. Of the completed frames those that went
// into the frame matrix are delivered (a frame of another geometry is
// not). A frame that comes after a later one (a stream gives up on an
// incomplete frame late) fills the gap it was counted missing in. Numbers
// of 16 bits run from 65535 on to 1, as GigE Vision's block numbers do.
// An incomplete frame without a number (0) fills a gap counted before, or
// the next one.
//
// The received rate is that of all records over the last second; the mean
// interval that of the latest records (at most kRecent). Recording takes
// one lock and allocates nothing.

#include "q_orvdriver_export.h"

#include <chrono>
#include <cstdint>
#include <array>
#include <cstddef>
#include <mutex>

struct FrameCounts {
    std::uint64_t completed = 0;
    std::uint64_t incomplete = 0;
    std::uint64_t missing = 0;
    std::uint64_t delivered = 0;
    // Records of a frame number counted already (not counted again above).
    std::uint64_t duplicated = 0;
    // The first and the latest frame number recorded (0 before any).
    std::uint64_t first_id = 0;
    std::uint64_t last_id = 0;
    // Frame numbers from the first to the latest, both counted: once every
    // late frame is in, completed + incomplete + missing.
    std::uint64_t span = 0;
    double received_fps = 0.0;
    // Mean time between two of the latest records, 0 before the second.
    double mean_interval_ms = 0.0;
    // The frames that never were complete: incomplete and missing.
    std::uint64_t lost() const { return incomplete + missing; }
};

class Q_ORVDRIVER_EXPORT FrameCounters
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kRecent = 256;

    void reset();
    void record(bool complete, std::uint64_t frame_id, bool delivered, Clock::time_point at = Clock::now());
    FrameCounts counts(Clock::time_point now = Clock::now()) const;
    // Records so far, whatever their status: the camera's signs of life.
    std::uint64_t records() const;

private:
    mutable std::mutex m_mutex;
    FrameCounts m_counts;
    std::uint64_t m_records = 0;
    bool m_have_id = false;
    static constexpr std::size_t kSeen = 1024;
    std::array<std::uint64_t, kSeen> m_seen{}; // the latest numbers, by number modulo kSeen
    std::uint64_t m_unnumbered = 0; // incomplete frames without a number, not yet placed in a gap
    std::array<Clock::time_point, kRecent> m_recent{}; // ring of the latest records' times
};
