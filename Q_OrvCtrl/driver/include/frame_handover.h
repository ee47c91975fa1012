#pragma once
// FrameHandover: the one piece of state that two threads share. The
// camera's thread writes each frame into the frame matrix; the GUI thread
// copies the newest one out. The matrix, the colour staging buffer, the
// matrices of earlier geometries and the frame counter sit behind one mutex.
//
// reshape() and matrix() belong to the GUI thread (the driver's init);
// write() to the camera's thread; take_if_new(), copy_to() and frames() may
// run on any thread. A matrix pointer handed out stays valid for the
// object's whole life, whatever reshape() does later.

#include "q_orvdriver_export.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class Q_ORVDRIVER_EXPORT FrameHandover
{
public:
    enum class Take {
        copied,       // a frame newer than `seen` went into dst
        not_new,      // nothing newer than `seen` was written; dst untouched
        other_matrix, // `sent` is not the current frame matrix; dst untouched
    };

    FrameHandover() = default;
    FrameHandover(const FrameHandover &) = delete;
    FrameHandover &operator=(const FrameHandover &) = delete;

    // Makes the frame matrix height x width, CV_8UC3 for a colour sensor,
    // CV_8UC1 otherwise, and keeps it when it already is. A replaced matrix
    // is kept, not freed. A colour sensor's raw frames are staged in a
    // buffer of at least `raw_bytes`, which only grows; `color_filter` is
    // the Bayer layout handed to the demosaicing. Returns the frame matrix.
    cv::Mat *reshape(int width, int height, bool colour, std::int32_t color_filter,
                     std::size_t raw_bytes);

    // One raw frame: copied for grey, staged and demosaiced into blue, green,
    // red for colour. Dropped (null returned, nothing written, not counted)
    // before the first reshape, at another width or height, for a grey frame
    // of other than width x height bytes, and for a colour frame shorter than
    // one byte per pixel or longer than the staging buffer. Returns the
    // matrix written. Allocates nothing.
    cv::Mat *write(const unsigned char *bytes, std::int64_t size, std::int32_t width,
                   std::int32_t height);

    // If `sent` is the frame matrix and a frame newer than `seen` has been
    // written, copies it into dst and sets `seen` to its number (the first
    // frame is 1). One lock.
    Take take_if_new(const cv::Mat *sent, cv::Mat &dst, std::uint64_t &seen);

    // Copies the frame matrix as it stands; false (dst untouched) before
    // the first reshape.
    bool copy_to(cv::Mat &dst) const;

    // Frames written so far.
    std::uint64_t frames() const;
    // The current frame matrix and staging buffer (null until reshaped;
    // the buffer stays null for grey sensors). GUI thread only.
    cv::Mat *matrix() const { return m_frame; }
    unsigned char *staging() const { return m_staging.get(); }

private:
    mutable std::mutex m_mutex;
    cv::Mat *m_frame = nullptr; // owned by m_matrices
    std::vector<std::unique_ptr<cv::Mat>> m_matrices;
    std::unique_ptr<unsigned char[]> m_staging;
    std::size_t m_staging_size = 0;
    bool m_colour = false;
    std::int32_t m_color_filter = 0;
    std::uint64_t m_counter = 0;
};
