#include "aravis/aravis_stream.h"

#include "aravis/aravis_error.h"

#include <orv_log.h>

#include <QString>

#include <exception>
#include <limits>
#include <thread>

namespace orv_sdk {

namespace {

// Enough to keep the stream busy while one buffer is in the callback.
constexpr int kBufferCount = 4;

// The buffer formats handed on; frames of any other are dropped.
const struct {
    ArvPixelFormat format;
    const char *name; // the GenICam PixelFormat entry
    std::int32_t pixel_format;
} kShownFormats[] = {
    {ARV_PIXEL_FORMAT_MONO_8, "Mono8", PixelMono8},
    {ARV_PIXEL_FORMAT_BAYER_RG_8, "BayerRG8", PixelBayer8},
    {ARV_PIXEL_FORMAT_BAYER_GB_8, "BayerGB8", PixelBayer8},
    {ARV_PIXEL_FORMAT_BAYER_GR_8, "BayerGR8", PixelBayer8},
    {ARV_PIXEL_FORMAT_BAYER_BG_8, "BayerBG8", PixelBayer8},
};

bool frame_pixel_format(ArvPixelFormat format, std::int32_t &pixel_format)
{
    for (const auto &shown : kShownFormats) {
        if (shown.format == format) {
            pixel_format = shown.pixel_format;
            return true;
        }
    }
    return false;
}

} // namespace

bool is_shown_pixel_format(const std::string &entry)
{
    for (const auto &shown : kShownFormats) {
        if (entry == shown.name)
            return true;
    }
    return false;
}

std::string shown_pixel_formats()
{
    std::string names;
    for (const auto &shown : kShownFormats)
        names += (names.empty() ? "" : ", ") + std::string(shown.name);
    return names;
}

AravisStream::AravisStream(void *user_param, CaptureCallback callback)
    : m_user_param(user_param), m_callback(callback)
{
}

AravisStream::~AravisStream()
{
    if (!m_stream)
        return;
    end_delivery();
    arv_stream_set_emit_signals(m_stream, FALSE);
    // The last reference: Aravis joins the stream thread and frees the
    // queued buffers.
    g_object_unref(m_stream);
}

Status AravisStream::open(ArvDevice *device, std::int64_t payload_size)
{
    if (payload_size <= 0 || payload_size > std::numeric_limits<std::int32_t>::max()) {
        qCDebug(orv_log_camera).noquote() << QStringLiteral("aravis payload size unusable: %1").arg(payload_size);
        return ErrorInvalidParameter;
    }
    GError *error = nullptr;
    m_stream = arv_device_create_stream(device, nullptr, nullptr, &error);
    if (!m_stream)
        return report_failure("stream creation", error);
    if (error)
        g_error_free(error);

    g_signal_connect(m_stream, "new-buffer", G_CALLBACK(&AravisStream::on_new_buffer), this);
    arv_stream_set_emit_signals(m_stream, TRUE);
    for (int i = 0; i < kBufferCount; ++i)
        arv_stream_push_buffer(m_stream, arv_buffer_new(static_cast<size_t>(payload_size), nullptr));
    return Ok;
}

void AravisStream::end_delivery()
{
    m_closing.store(true);
    // A delivery that began before the flag was set is short: wait it out.
    while (m_in_delivery.load() > 0)
        std::this_thread::yield();
}

StreamStatistics AravisStream::statistics() const
{
    StreamStatistics counts;
    if (!m_stream)
        return counts;
    // Aravis's info names; a transport without one of them answers 0.
    const auto info = [this](const char *name) { return arv_stream_get_info_uint64_by_name(m_stream, name); };
    // Frames completed while delivery was off were never handed over.
    counts.completed_frames = info("n_completed_buffers") - m_held_back_completed.load();
    counts.failed_frames = info("n_failures") - m_held_back_failed.load();
    counts.underruns = info("n_underruns");
    if (ARV_IS_GV_STREAM(m_stream)) {
        counts.resend_requests = info("n_resend_requests");
        counts.resent_packets = info("n_resent_packets");
        counts.missing_packets = info("n_missing_packets");
    }
    return counts;
}

// Runs on the stream thread. Uses only the stream it is given and the
// thread-safe queue calls, so it may run before open() has returned.
void AravisStream::on_new_buffer(ArvStream *stream, gpointer self)
{
    auto *me = static_cast<AravisStream *>(self);
    // Counted in before the flag is read, so that end_delivery() sees it.
    ++me->m_in_delivery;
    struct Leave {
        std::atomic<int> &count;
        ~Leave() { --count; }
    } leave{me->m_in_delivery};
    // Buffers left in the queues are freed with the stream.
    if (me->m_closing.load())
        return;
    ArvBuffer *buffer = arv_stream_try_pop_buffer(stream);
    if (!buffer)
        return;
    if (!me->m_delivering.load()) {
        ++(arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS ? me->m_held_back_completed
                                                                      : me->m_held_back_failed);
    } else {
        // The callback is the driver's; nothing may unwind into Aravis.
        try {
            me->deliver(buffer);
        } catch (const std::exception &e) {
            qCDebug(orv_log_camera).noquote() << QStringLiteral("aravis capture callback threw: %1").arg(QString::fromUtf8(e.what()));
        } catch (...) {
            qCDebug(orv_log_camera).noquote() << QStringLiteral("aravis capture callback threw");
        }
    }
    arv_stream_push_buffer(stream, buffer);
}

void AravisStream::deliver(ArvBuffer *buffer) const
{
    FrameData frame{};
    frame.user_param = m_user_param;
    frame.frame_id = arv_buffer_get_frame_id(buffer);
    frame.timestamp_us = arv_buffer_get_timestamp(buffer) / 1000;

    size_t size = 0;
    const void *data = arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS
                           ? arv_buffer_get_image_data(buffer, &size)
                           : nullptr;
    std::int32_t pixel_format = PixelMono8;
    if (!data) {
        frame.status = arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_TIMEOUT ? ErrorTimeout : ErrorGeneric;
    } else if (!frame_pixel_format(arv_buffer_get_image_pixel_format(buffer), pixel_format)) {
        frame.status = ErrorNotImplemented;
    } else if (size > static_cast<size_t>(std::numeric_limits<std::int32_t>::max())) {
        frame.status = ErrorInvalidParameter;
    } else {
        frame.status = Ok;
        frame.image_buf = data;
        frame.image_size = static_cast<std::int32_t>(size);
        frame.width = arv_buffer_get_image_width(buffer);
        frame.height = arv_buffer_get_image_height(buffer);
        frame.pixel_format = pixel_format;
    }
    m_callback(&frame);
}

} // namespace orv_sdk
