#pragma once
// cv::parallel_for_ with its hand-offs stated in our own code.
//
// OpenCV runs the parts of a loop on TBB's workers, and neither library's
// synchronisation is visible to ThreadSanitizer (both are built without
// it). Each part acquires what the caller released before the loop, and
// the caller acquires what every part released at its end, so the loop
// bodies and their data stay checked. Parts never acquire from each other:
// two parts touching the same data unordered are still reported. The body
// is reached through a ParallelLoopBody rather than a std::function, whose
// copy the pool would read in our code before any hand-off. The cost is
// two atomic operations a part.

#include <opencv2/core/utility.hpp>

#include <atomic>

namespace orv {

namespace detail {

inline std::atomic<unsigned> loop_start{0};
inline std::atomic<unsigned> loop_done{0};

template <class Body>
class HandOffLoop : public cv::ParallelLoopBody
{
public:
    explicit HandOffLoop(const Body &body) : m_body(body) {}
    void operator()(const cv::Range &part) const override
    {
        loop_start.load(std::memory_order_acquire);
        m_body(part);
        loop_done.fetch_add(1, std::memory_order_release);
    }

private:
    const Body &m_body;
};

} // namespace detail

template <class Body>
void parallel_for(const cv::Range &range, const Body &body)
{
    const detail::HandOffLoop<Body> loop(body);
    detail::loop_start.fetch_add(1, std::memory_order_release);
    cv::parallel_for_(range, loop);
    detail::loop_done.load(std::memory_order_acquire);
}

} // namespace orv
