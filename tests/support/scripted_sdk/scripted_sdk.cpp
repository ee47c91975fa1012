/*
 * Stands in for a camera library in tests: scripted answers go in through the setters, and each
 * CameraSdk call passes through record(), which logs it and picks its status before any value is
 * read or stored. Frames reach the registered callback through deliver_now() or deliver_record()
 * on the caller's thread, or through a queue that one delivery thread empties. Three mutexes
 * divide the state: m_mutex guards scripts, values and the log, m_callback_mutex guards the
 * callback while it runs, and m_queue_mutex guards the queue and its flags. No method holds two of
 * them at once, so a callback may itself make feature calls.
 */
#include "scripted_sdk.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <limits>

namespace orv_sdk {

namespace {

// Pads to eight hex digits so that recorded texts compare exactly: 0xbbd becomes "0x00000bbd".
QString feature_text(FeatureId feature)
{
    return QStringLiteral("0x%1").arg(static_cast<std::uint32_t>(feature), 8, 16, QLatin1Char('0'));
}

} // namespace

ScriptedFrame ScriptedFrame::filled(std::int32_t width, std::int32_t height, std::uint8_t value,
                                    std::int32_t pixel_format)
{
    ScriptedFrame frame;
    frame.width = width;
    frame.height = height;
    frame.pixel_format = pixel_format;
    // A zero or negative side leaves the bytes empty while width and height keep the odd values,
    // which gives a malformed frame to deliver. Without the test, a negative side would turn into
    // a huge size_t. Both sides are widened before the product so that it does not overflow 32
    // bits.
    if (width > 0 && height > 0)
        frame.bytes.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), value);
    return frame;
}

ScriptedSdk::ScriptedSdk()
{
    // configure_grey() takes m_mutex itself, so the constructor must not hold it here. The two
    // writes that follow need no lock because no second thread exists yet.
    configure_grey(1292, 964);
    m_enums[FeatureTriggerMode] = TriggerModeOff;
    m_enums[FeatureTriggerSource] = TriggerSourceSoftware;
    // Started last, since the loop uses the queue, its flags and the callback state as soon as it
    // runs.
    m_thread = std::thread([this] { delivery_loop(); });
}

// Frames still queued are dropped, but a callback already running finishes first, because join()
// waits for it. The callback's target must therefore outlive this object or be unregistered
// before.
ScriptedSdk::~ScriptedSdk()
{
    {
        // Setting the flag under the lock keeps the loop from testing it, missing the change and
        // then sleeping through the notification.
        std::lock_guard<std::mutex> lock(m_queue_mutex);
        m_quit = true;
    }
    m_queue_cv.notify_all();
    m_thread.join();
}

void ScriptedSdk::set_status(ScriptedOp op, Status status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status[op] = status;
}

void ScriptedSdk::set_feature_status(ScriptedOp op, FeatureId feature, Status status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_feature_status[{op, feature}] = status;
}

// Counting includes calls already made: after two GetInt calls, nth = 3 hits the next one, and nth
// = 2 never takes effect.
void ScriptedSdk::set_status_at(ScriptedOp op, int nth, Status status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status_at[{op, nth}] = status;
}

void ScriptedSdk::set_device_count(std::uint32_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_device_count = count;
}

void ScriptedSdk::set_device_addresses(const QStringList &addresses)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_device_addresses = addresses;
}

void ScriptedSdk::set_int(FeatureId feature, std::int64_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ints[feature] = value;
}

void ScriptedSdk::set_enum_value(FeatureId feature, std::int64_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_enums[feature] = value;
}

// Changes only what is_implemented() answers. Reads and writes of the feature go on as before, so
// a test that wants them to fail must script their status as well.
void ScriptedSdk::set_implemented(FeatureId feature, bool implemented)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_implemented[feature] = implemented;
}

void ScriptedSdk::configure_grey(std::int64_t width, std::int64_t height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ints[FeatureWidth] = width;
    m_ints[FeatureHeight] = height;
    // The payload is one byte per pixel: 1292 x 964 gives 1245488.
    m_ints[FeaturePayloadSize] = width * height;
    m_implemented[FeaturePixelColorFilter] = false;
    // Erasing the value makes get_enum() answer ErrorNotImplemented for the filter, in line with
    // is_implemented(), even after an earlier configure_colour().
    m_enums.erase(FeaturePixelColorFilter);
}

void ScriptedSdk::configure_colour(std::int64_t width, std::int64_t height, std::int64_t color_filter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ints[FeatureWidth] = width;
    m_ints[FeatureHeight] = height;
    m_ints[FeaturePayloadSize] = width * height;
    m_implemented[FeaturePixelColorFilter] = true;
    m_enums[FeaturePixelColorFilter] = color_filter;
}

QStringList ScriptedSdk::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList texts;
    for (const auto &call : m_calls)
        texts << call.second;
    return texts;
}

QStringList ScriptedSdk::calls_of(ScriptedOp op) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList texts;
    for (const auto &call : m_calls) {
        if (call.first == op)
            texts << call.second;
    }
    return texts;
}

// Empties the texts only. m_counts stays, so call_count() and the numbering used by
// set_status_at() run on across a clear.
void ScriptedSdk::clear_calls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

int ScriptedSdk::call_count(ScriptedOp op) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_counts.find(op);
    return it == m_counts.end() ? 0 : it->second;
}

// Waits for a running callback to return, so it must not be called from inside one; the same holds
// for user_param().
bool ScriptedSdk::has_callback() const
{
    std::lock_guard<std::mutex> lock(m_callback_mutex);
    return m_callback != nullptr;
}

void *ScriptedSdk::user_param() const
{
    std::lock_guard<std::mutex> lock(m_callback_mutex);
    return m_user_param;
}

double ScriptedSdk::float_value(FeatureId feature) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_floats.find(feature);
    // NaN is unequal even to itself, so a caller has to test for it with isnan rather than with
    // ==.
    return it == m_floats.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
}

std::int64_t ScriptedSdk::enum_value(FeatureId feature) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_enums.find(feature);
    return it == m_enums.end() ? -1 : it->second;
}

// The token's address is the handle and its value is never read. The address is fixed for the
// object's life, so no lock is needed, and methods that already hold m_mutex can call this.
DeviceHandle ScriptedSdk::handle() const
{
    return const_cast<int *>(&m_handle_token);
}

// Logs and counts the call before choosing a status, so failing calls show up too. The most
// specific script wins: the nth call, then the feature, then the operation, then Ok. With
// set_status(GetInt, A), set_feature_status(GetInt, f, B) and set_status_at(GetInt, 2, C), reads
// of f answer B, C, B, and a third-party feature read fourth answers A.
Status ScriptedSdk::record(ScriptedOp op, const QString &text, FeatureId feature, bool has_feature)
{
    m_calls.emplace_back(op, text);
    const int nth = ++m_counts[op];
    const auto at = m_status_at.find({op, nth});
    if (at != m_status_at.end())
        return at->second;
    if (has_feature) {
        const auto by_feature = m_feature_status.find({op, feature});
        if (by_feature != m_feature_status.end())
            return by_feature->second;
    }
    const auto any = m_status.find(op);
    return any == m_status.end() ? Ok : any->second;
}

QString ScriptedSdk::handle_text(DeviceHandle handle) const
{
    if (handle == this->handle())
        return QStringLiteral("dev");
    return handle ? QStringLiteral("other") : QStringLiteral("null");
}

Status ScriptedSdk::init_lib()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return record(ScriptedOp::InitLib, QStringLiteral("init_lib()"));
}

Status ScriptedSdk::close_lib()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return record(ScriptedOp::CloseLib, QStringLiteral("close_lib()"));
}

Status ScriptedSdk::update_device_list(std::uint32_t *device_count, std::uint32_t timeout_ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Status status = record(ScriptedOp::UpdateDeviceList,
                                 QStringLiteral("update_device_list(%1)").arg(timeout_ms));
    // On failure the caller's count is left untouched.
    if (status == Ok && device_count)
        *device_count = m_device_count;
    return status;
}

// buffer_size is in bytes both ways: the room on entry, the part filled on return. Room for three
// entries with one device listed fills one and returns sizeof(DeviceInfo). If the room is too
// small, the list is cut short and the status is still Ok.
Status ScriptedSdk::get_all_device_info(DeviceInfo *infos, std::size_t *buffer_size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::size_t size = buffer_size ? *buffer_size : 0;
    const Status status = record(ScriptedOp::GetAllDeviceInfo,
                                 QStringLiteral("get_all_device_info(%1)").arg(size));
    if (status != Ok || !infos || !buffer_size)
        return status;
    const std::size_t fit = std::min<std::size_t>(size / sizeof(DeviceInfo), m_device_count);
    for (std::size_t i = 0; i < fit; ++i) {
        // Resets the whole entry first, so a device without a scripted address does not keep what
        // the caller's buffer held.
        infos[i] = DeviceInfo{};
        std::snprintf(infos[i].model_name, sizeof infos[i].model_name, "scripted");
        std::snprintf(infos[i].serial_number, sizeof infos[i].serial_number, "S%zu", i + 1);
        if (int(i) < m_device_addresses.size())
            std::snprintf(infos[i].ip_address, sizeof infos[i].ip_address, "%s",
                          m_device_addresses[int(i)].toLatin1().constData());
    }
    *buffer_size = fit * sizeof(DeviceInfo);
    return status;
}

// Open and closed states are not tracked: each successful open hands out the same handle, and it
// still reads "dev" after close_device().
Status ScriptedSdk::open_device(const OpenParam *param, DeviceHandle *handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QString text = QStringLiteral("open_device(null)");
    if (param) {
        text = QStringLiteral("open_device(%1,%2,%3)")
                   .arg(param->content ? QString::fromUtf8(param->content) : QStringLiteral("null"))
                   .arg(param->open_mode)
                   .arg(param->access);
    }
    const Status status = record(ScriptedOp::OpenDevice, text);
    if (status == Ok && handle)
        *handle = this->handle();
    return status;
}

Status ScriptedSdk::close_device(DeviceHandle handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return record(ScriptedOp::CloseDevice, QStringLiteral("close_device(%1)").arg(handle_text(handle)));
}

Status ScriptedSdk::is_implemented(DeviceHandle handle, FeatureId feature, bool *implemented)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Status status = record(ScriptedOp::IsImplemented,
                                 QStringLiteral("is_implemented(%1,%2)")
                                     .arg(handle_text(handle), feature_text(feature)),
                                 feature, true);
    if (status == Ok && implemented) {
        const auto it = m_implemented.find(feature);
        *implemented = it == m_implemented.end() ? true : it->second;
    }
    return status;
}

Status ScriptedSdk::get_int(DeviceHandle handle, FeatureId feature, std::int64_t *value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Status status = record(ScriptedOp::GetInt,
                           QStringLiteral("get_int(%1,%2)").arg(handle_text(handle), feature_text(feature)),
                           feature, true);
    // Only a call that would succeed turns into ErrorNotImplemented for a missing value; a
    // scripted failure keeps its own status. The iterator is read only after that check, when it
    // cannot be end().
    const auto it = m_ints.find(feature);
    if (status == Ok && it == m_ints.end())
        status = ErrorNotImplemented;
    if (status == Ok && value)
        *value = it->second;
    return status;
}

Status ScriptedSdk::set_float(DeviceHandle handle, FeatureId feature, double value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Status status = record(ScriptedOp::SetFloat,
                                 QStringLiteral("set_float(%1,%2,%3)")
                                     .arg(handle_text(handle), feature_text(feature),
                                          QString::number(value, 'g', QLocale::FloatingPointShortest)),
                                 feature, true);
    // A failing write leaves the old value: after 1.5 succeeds and 2.0 fails, get_float() still
    // gives 1.5.
    if (status == Ok)
        m_floats[feature] = value;
    return status;
}

// Takes m_mutex itself, so callers must not hold it. They pass the map by reference without a
// lock, and it is read only once the lock is held here.
template <typename Value>
Status ScriptedSdk::read_back(ScriptedOp op, const char *name, DeviceHandle handle, FeatureId feature,
                              const std::map<FeatureId, Value> &values, Value *value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Status status = record(op, QStringLiteral("%1(%2,%3)").arg(QLatin1String(name), handle_text(handle),
                                                               feature_text(feature)),
                           feature, true);
    const auto it = values.find(feature);
    if (status == Ok && it == values.end())
        status = ErrorNotImplemented;
    if (status == Ok && value)
        *value = it->second;
    return status;
}

Status ScriptedSdk::get_float(DeviceHandle handle, FeatureId feature, double *value)
{
    return read_back(ScriptedOp::GetFloat, "get_float", handle, feature, m_floats, value);
}

Status ScriptedSdk::get_enum(DeviceHandle handle, FeatureId feature, std::int64_t *value)
{
    return read_back(ScriptedOp::GetEnum, "get_enum", handle, feature, m_enums, value);
}

Status ScriptedSdk::set_enum(DeviceHandle handle, FeatureId feature, std::int64_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Status status = record(ScriptedOp::SetEnum,
                                 QStringLiteral("set_enum(%1,%2,%3)")
                                     .arg(handle_text(handle), feature_text(feature))
                                     .arg(value),
                                 feature, true);
    if (status == Ok)
        m_enums[feature] = value;
    return status;
}

Status ScriptedSdk::send_command(DeviceHandle handle, FeatureId feature)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return record(ScriptedOp::SendCommand,
                  QStringLiteral("send_command(%1,%2)").arg(handle_text(handle), feature_text(feature)),
                  feature, true);
}

Status ScriptedSdk::register_capture_callback(DeviceHandle handle, void *user_param,
                                              CaptureCallback callback)
{
    // m_mutex is released before m_callback_mutex is taken. A running callback holds the latter
    // and may be waiting for m_mutex in a feature call, so holding both here could deadlock. For
    // the same reason a callback must not register or unregister: it would wait for itself.
    Status status;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        status = record(ScriptedOp::RegisterCaptureCallback,
                        QStringLiteral("register_capture_callback(%1,%2)")
                            .arg(handle_text(handle), callback ? QStringLiteral("callback")
                                                               : QStringLiteral("null")));
    }
    if (status == Ok) {
        std::lock_guard<std::mutex> lock(m_callback_mutex);
        m_callback = callback;
        m_user_param = user_param;
    }
    return status;
}

Status ScriptedSdk::unregister_capture_callback(DeviceHandle handle)
{
    Status status;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        status = record(ScriptedOp::UnregisterCaptureCallback,
                        QStringLiteral("unregister_capture_callback(%1)").arg(handle_text(handle)));
    }
    // Taken even when the call is scripted to fail: a caller may rely on no
    // callback running once this returns.
    std::lock_guard<std::mutex> lock(m_callback_mutex);
    // A failing status leaves the callback registered, so later deliveries still reach it.
    if (status == Ok) {
        m_callback = nullptr;
        m_user_param = nullptr;
    }
    return status;
}

// Holds m_callback_mutex throughout the call, which runs callbacks one at a time across threads.
// The count rises only after the callback returns, so the first frame has id 1 while
// delivered_count() still reads 0 inside it.
bool ScriptedSdk::call_callback(FrameData &record)
{
    std::lock_guard<std::mutex> lock(m_callback_mutex);
    if (!m_callback)
        return false;
    record.user_param = m_user_param;
    record.frame_id = m_delivered + 1;
    m_callback(&record);
    ++m_delivered;
    return true;
}

bool ScriptedSdk::deliver_now(const ScriptedFrame &frame)
{
    FrameData record{};
    record.status = frame.status;
    record.image_buf = frame.null_buffer ? nullptr : frame.bytes.data();
    // A scripted size overrides the real one: a 4 x 2 filled frame reports 8 by default, but 100
    // if image_size is 100. A null buffer keeps its size too.
    record.image_size = frame.image_size >= 0 ? frame.image_size
                                              : static_cast<std::int32_t>(frame.bytes.size());
    record.width = frame.width;
    record.height = frame.height;
    record.pixel_format = frame.pixel_format;
    return call_callback(record);
}

// Leaves frame_id as given yet still counts the delivery, so a deliver_now() that follows one such
// record as the second delivery gets id 2.
bool ScriptedSdk::deliver_record(FrameData record)
{
    std::lock_guard<std::mutex> lock(m_callback_mutex);
    if (!m_callback)
        return false;
    record.user_param = m_user_param;
    m_callback(&record);
    ++m_delivered;
    return true;
}

void ScriptedSdk::deliver_async(std::vector<ScriptedFrame> frames)
{
    {
        std::lock_guard<std::mutex> lock(m_queue_mutex);
        for (ScriptedFrame &frame : frames)
            m_queue.push_back(std::move(frame));
    }
    m_queue_cv.notify_all();
}

// Tells that the queue was worked off, not that a callback saw the frames: without one registered
// they are dropped and this still returns true. Called from a callback on the delivery thread, it
// can only time out, as m_delivering stays set until that callback returns.
bool ScriptedSdk::wait_delivered(int timeout_ms)
{
    std::unique_lock<std::mutex> lock(m_queue_mutex);
    return m_queue_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                               [this] { return m_queue.empty() && !m_delivering; });
}

std::uint64_t ScriptedSdk::delivered_count() const
{
    return m_delivered.load();
}

void ScriptedSdk::delivery_loop()
{
    std::unique_lock<std::mutex> lock(m_queue_mutex);
    for (;;) {
        m_queue_cv.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        // Tested before the queue, so quitting does not wait for the remaining frames.
        if (m_quit)
            return;
        ScriptedFrame frame = std::move(m_queue.front());
        m_queue.pop_front();
        // Set under the same lock as the pop, so wait_delivered() never sees an empty queue
        // without also seeing the frame in flight.
        m_delivering = true;
        // The callback runs without the queue lock, so more frames can be queued meanwhile, even
        // by the callback itself.
        lock.unlock();
        deliver_now(frame);
        lock.lock();
        m_delivering = false;
        m_queue_cv.notify_all();
    }
}

} // namespace orv_sdk
