/*
 * Passes camera frames between threads through one matrix under one mutex. reshape() fixes the
 * geometry and staging size, write() refuses what does not fit them and counts what it stores, and
 * readers copy out under the same lock, so no copy mixes two frames. Each receiver keeps its own
 * `seen` number, so several can follow the counter independently.
 */
#include "frame_handover.h"

#include <raw_to_rgb.h>

#include <cstring>

cv::Mat *FrameHandover::reshape(int width, int height, bool colour, std::int32_t color_filter,
                                std::size_t raw_bytes)
{
    const int type = colour ? CV_8UC3 : CV_8UC1;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_frame || m_frame->rows != height || m_frame->cols != width || m_frame->type() != type) {
        // Receivers may still hold the pointer to the old matrix: it stays.
        m_matrices.push_back(std::make_unique<cv::Mat>(height, width, type, cv::Scalar::all(0)));
        m_frame = m_matrices.back().get();
    }
    m_colour = colour;
    m_color_filter = color_filter;
    if (colour && raw_bytes > m_staging_size) {
        m_staging = std::make_unique<unsigned char[]>(raw_bytes);
        m_staging_size = raw_bytes;
    }
    return m_frame;
}

cv::Mat *FrameHandover::write(const unsigned char *bytes, std::int64_t size, std::int32_t width,
                              std::int32_t height)
{
    if (!bytes || size < 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_frame || width != m_frame->cols || height != m_frame->rows)
        return nullptr;
    const std::size_t pixels = m_frame->total();
    const std::size_t length = static_cast<std::size_t>(size);
    if (m_colour) {
        // The demosaicing reads one raw byte per pixel from the staging buffer.
        if (length < pixels || length > m_staging_size)
            return nullptr;
        std::memcpy(m_staging.get(), bytes, length);
        orv_sdk::raw_to_rgb24(m_staging.get(), m_frame->data, width, height, 0, m_color_filter, 1);
    } else {
        if (length != pixels)
            return nullptr;
        std::memcpy(m_frame->data, bytes, length);
    }
    // Refused frames return before this, so they never look new to a receiver.
    ++m_counter;
    return m_frame;
}

FrameHandover::Take FrameHandover::take_if_new(const cv::Mat *sent, cv::Mat &dst, std::uint64_t &seen)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaced matrices live as long as this object, so no address is reused and the pointer alone
    // tells a frame announced before a reshape.
    if (!sent || sent != m_frame)
        return Take::other_matrix;
    // Only the newest frame is held: with `seen` at 4 and the counter at 7, frame 7 is copied and
    // 5 and 6 are skipped.
    if (m_counter <= seen)
        return Take::not_new;
    m_frame->copyTo(dst);
    seen = m_counter;
    return Take::copied;
}

bool FrameHandover::copy_to(cv::Mat &dst) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_frame)
        return false;
    m_frame->copyTo(dst);
    return true;
}

std::uint64_t FrameHandover::frames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counter;
}
