#pragma once
// The image stream of one open device: hands each buffer that Aravis
// completes to the SDK capture callback, on Aravis's stream thread.

#include <arv.h>

#include "camera_sdk.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace orv_sdk {

// Whether frames in the GenICam PixelFormat `entry` are handed on; all
// others are dropped.
bool is_shown_pixel_format(const std::string &entry);
// Their names, comma separated, for a line that says so.
std::string shown_pixel_formats();

class AravisStream
{
public:
    AravisStream(void *user_param, CaptureCallback callback);
    // After it returns no callback is running or will run: the closing flag
    // stops new deliveries and freeing the stream joins its thread.
    ~AravisStream();
    AravisStream(const AravisStream &) = delete;
    AravisStream &operator=(const AravisStream &) = delete;

    // Creates the stream on `device` and queues its buffers of
    // `payload_size` bytes. Call once, on the thread that owns `device`.
    Status open(ArvDevice *device, std::int64_t payload_size);

    // Frames complete while this is false are recycled, not delivered:
    // some cameras (Aravis's fake one) stream whenever a buffer is queued,
    // acquisition started or not.
    void set_delivering(bool delivering) { m_delivering.store(delivering); }

    // Ends delivery now: when it returns no callback is running or will
    // run. The stream itself goes with the object.
    void end_delivery();

    // Aravis's counts of this stream, less the frames recycled while
    // delivery was off; the packet counts stay 0 on a transport without
    // packets.
    StreamStatistics statistics() const;

private:
    static void on_new_buffer(ArvStream *stream, gpointer self);
    void deliver(ArvBuffer *buffer) const;

    void *const m_user_param;
    const CaptureCallback m_callback;
    ArvStream *m_stream = nullptr;
    std::atomic<bool> m_closing{false};
    std::atomic<int> m_in_delivery{0};
    std::atomic<std::uint64_t> m_held_back_completed{0};
    std::atomic<std::uint64_t> m_held_back_failed{0};
    std::atomic<bool> m_delivering{false};
};

} // namespace orv_sdk
