/*
 * Remembers edge_at's answer per pixel behind an atomic state byte. The thread that moves a pixel
 * from unknown to working computes it, then publishes the result.
 */
#include "model/edge_memo.h"

#include <new>

namespace orv {

// The trailing () zeroes the states, so each pixel starts as unknown.
EdgeMemo::EdgeMemo(const cv::Mat &grad, float threshold)
    : m_grad(grad), m_threshold(threshold), m_state(new std::atomic<unsigned char>[grad.total()]()),
      m_storage(new unsigned char[grad.total() * sizeof(EdgePixel)])
{
}

const EdgePixel *EdgeMemo::at(cv::Point p, EdgePixel &scratch) const
{
    if (p.x < 0 || p.y < 0 || p.x >= m_grad.cols || p.y >= m_grad.rows)
        return nullptr;
    const size_t i = size_t(p.y) * size_t(m_grad.cols) + size_t(p.x);
    EdgePixel *slot = reinterpret_cast<EdgePixel *>(m_storage.get()) + i;
    unsigned char state = m_state[i].load(std::memory_order_acquire);
    if (state == edge)
        return slot;
    if (state == none)
        return nullptr;
    if (state == unknown && m_state[i].compare_exchange_strong(state, working, std::memory_order_acquire)) {
        const bool found = edge_at(m_grad, p.x, p.y, m_threshold, scratch);
        if (found)
            new (slot) EdgePixel(scratch);
        // Released after the slot is built, so a thread that acquires edge sees a complete
        // EdgePixel.
        m_state[i].store(found ? edge : none, std::memory_order_release);
        return found ? slot : nullptr;
    }
    // Another thread holds the pixel: recompute rather than wait.
    return edge_at(m_grad, p.x, p.y, m_threshold, scratch) ? &scratch : nullptr;
}

} // namespace orv
