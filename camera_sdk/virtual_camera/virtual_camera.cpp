/*
 * Simulates one camera in software: host calls change state under m_mutex, and a thread that lives
 * from acquisition start to stop turns that state into frames for the registered callback.
 * init_lib and open_device have to come before a callback can be registered or acquisition
 * started; closing the device or the library stops the thread. The thread sleeps on m_wake until a
 * frame is due, a trigger is queued or it must stop, and gives up m_mutex while it renders and
 * calls back. Methods that hold both mutexes take m_mutex before m_callback_mutex.
 */
#include "virtual_camera.h"

#include "board_scene.h"
#include "frame_synth.h"
#include "source_images.h"

#include <orv_log.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orv_sdk {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMinExposureUs = 1.0;
constexpr double kMaxExposureUs = 1.0e6;
constexpr double kMaxGainDb = 24.0;

VirtualCameraConfig sane(VirtualCameraConfig config)
{
    config.width = std::max(2, config.width);
    config.height = std::max(2, config.height);
    // The negated comparisons also catch NaN, which fails every ordered comparison: an fps of 0,
    // -5 or NaN becomes 30, a noise of NaN becomes 0. acquisition_loop divides by fps, so it must
    // be above zero.
    if (!(config.fps > 0.0))
        config.fps = 30.0;
    if (!(config.noise >= 0.0))
        config.noise = 0.0;
    return config;
}

std::vector<cv::Mat> pictures_for(const VirtualCameraConfig &config)
{
    if (!config.source.empty()) {
        std::vector<cv::Mat> images = load_source_images(config.source, config.width, config.height);
        if (!images.empty())
            return images;
        qCDebug(orv_log_camera).noquote() << QStringLiteral("virtual camera: no image in %1, showing the board")
                                  .arg(QString::fromLocal8Bit(config.source.c_str()));
    }
    return {render_board(config.width, config.height)};
}

} // namespace

// m_config is const and corrected here once, so deliver_frame can read it without holding m_mutex.
VirtualCamera::VirtualCamera(const VirtualCameraConfig &config)
    : m_config(sane(config))
{
}

// A std::thread that is still joinable when destroyed ends the process, so an open device is
// closed, and its thread joined, before the members go.
VirtualCamera::~VirtualCamera()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_device_open)
        close_device_locked(lock);
}

// The handle is the address of a member, so it is never null and stays the same for each open.
DeviceHandle VirtualCamera::device_handle() const
{
    return const_cast<int *>(&m_device_token);
}

// Caller holds m_mutex. Loss is tested last, so ErrorDeviceLost means that the handle is right;
// close_device, is_connected, get_stream_statistics and unregister_capture_callback rely on this
// to go on serving a lost device.
Status VirtualCamera::check_device(DeviceHandle handle) const
{
    if (!m_lib_open)
        return ErrorNotInitialised;
    if (!m_device_open || handle != device_handle())
        return ErrorInvalidHandle;
    return m_session_lost ? ErrorDeviceLost : Ok;
}

Status VirtualCamera::check_access(DeviceHandle handle, FeatureId feature, Kind kind) const
{
    const Status status = check_device(handle);
    return status == Ok ? check_feature(feature, kind) : status;
}

Status VirtualCamera::check_feature(FeatureId feature, Kind kind) const
{
    Kind actual;
    switch (feature) {
    case FeatureAcquisitionStart:
    case FeatureAcquisitionStop:
    case FeatureTriggerSoftware:
        actual = Kind::Command;
        break;
    case FeatureTriggerMode:
    case FeatureTriggerSource:
        actual = Kind::Enumeration;
        break;
    case FeaturePixelColorFilter:
        if (!m_config.color)
            return ErrorNotImplemented;
        actual = Kind::Enumeration;
        break;
    case FeatureExposureTime:
    case FeatureGain:
        actual = Kind::Float;
        break;
    case FeatureWidth:
    case FeatureHeight:
    case FeaturePayloadSize:
        actual = Kind::Integer;
        break;
    default:
        return ErrorNotImplemented;
    }
    return actual == kind ? Ok : ErrorInvalidParameter;
}

Status VirtualCamera::init_lib()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lib_open = true;
    return Ok;
}

Status VirtualCamera::close_lib()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_lib_open)
        return ErrorNotInitialised;
    if (m_device_open)
        close_device_locked(lock);
    m_lib_open = false;
    return Ok;
}

Status VirtualCamera::update_device_list(std::uint32_t *device_count, std::uint32_t)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_lib_open)
        return ErrorNotInitialised;
    if (!device_count)
        return ErrorInvalidParameter;
    *device_count = m_unplugged ? 0 : 1;
    return Ok;
}

// buffer_size counts bytes: the room available on entry, the part used on return. With the camera
// unplugged it becomes 0 before infos is looked at, so a null infos is accepted then.
Status VirtualCamera::get_all_device_info(DeviceInfo *infos, std::size_t *buffer_size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_lib_open)
        return ErrorNotInitialised;
    if (!buffer_size)
        return ErrorInvalidParameter;
    if (m_unplugged) {
        *buffer_size = 0;
        return Ok;
    }
    if (!infos || *buffer_size < sizeof(DeviceInfo))
        return ErrorInvalidParameter;
    DeviceInfo info{};
    std::snprintf(info.vendor_name, sizeof info.vendor_name, "%s", "Orv");
    std::snprintf(info.model_name, sizeof info.model_name, "%s",
                  m_config.color ? "Virtual camera VC-C" : "Virtual camera VC-M");
    std::snprintf(info.serial_number, sizeof info.serial_number, "%s", kSerialNumber);
    std::snprintf(info.display_name, sizeof info.display_name, "%s (%dx%d)", info.model_name,
                  m_config.width, m_config.height);
    std::snprintf(info.device_id, sizeof info.device_id, "%s", "virtual:0");
    std::snprintf(info.user_id, sizeof info.user_id, "%s", kUserId);
    info.access_status = m_device_open ? AccessReadOnly : AccessExclusive;
    infos[0] = info;
    *buffer_size = sizeof(DeviceInfo);
    return Ok;
}

bool VirtualCamera::matches_device(const OpenParam &param) const
{
    switch (param.open_mode) {
    case OpenByIndex:
        return std::strcmp(param.content, "1") == 0;
    case OpenBySerialNumber:
        return std::strcmp(param.content, kSerialNumber) == 0;
    case OpenByUserId:
        return std::strcmp(param.content, kUserId) == 0;
    default:
        return false;
    }
}

Status VirtualCamera::open_device(const OpenParam *param, DeviceHandle *handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_lib_open)
        return ErrorNotInitialised;
    if (!param || !param->content || !handle || param->access < AccessReadOnly
        || param->access > AccessExclusive)
        return ErrorInvalidParameter;
    if (m_unplugged || !matches_device(*param))
        return ErrorNotFound;
    if (m_device_open)
        return ErrorBusy;
    // Made on the first open and kept for later ones, which works because m_config can't change.
    // The frame buffer gets its size here, before a thread exists that writes to it.
    if (!m_synth) {
        FrameSynth::Options options;
        options.width = m_config.width;
        options.height = m_config.height;
        options.color = m_config.color;
        options.color_filter = m_config.color_filter;
        options.drift = m_config.drift;
        options.noise = m_config.noise;
        m_synth = std::make_unique<FrameSynth>(options, pictures_for(m_config));
        m_frame.assign(m_synth->frame_bytes(), 0);
    }
    m_device_open = true;
    // A new open starts a new session with counters at zero; exposure, gain, trigger settings and
    // the frame number carry over from the previous one.
    m_session_lost = false;
    m_statistics = StreamStatistics();
    *handle = device_handle();
    return Ok;
}

// A lost device is let go of too, without an answer from it.
Status VirtualCamera::close_device(DeviceHandle handle)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const Status status = check_device(handle);
    if (status == Ok || status == ErrorDeviceLost)
        close_device_locked(lock);
    return status;
}

Status VirtualCamera::is_connected(DeviceHandle handle, bool *connected)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Status status = check_device(handle);
    if (status != Ok && status != ErrorDeviceLost)
        return status;
    if (!connected)
        return ErrorInvalidParameter;
    *connected = status == Ok;
    return Ok;
}

Status VirtualCamera::get_stream_statistics(DeviceHandle handle, StreamStatistics *statistics)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Status status = check_device(handle);
    if (status != Ok && status != ErrorDeviceLost)
        return status;
    if (!statistics)
        return ErrorInvalidParameter;
    *statistics = m_statistics;
    return Ok;
}

// Plugging back clears only m_unplugged; m_session_lost stays set until open_device clears it.
// With no device open, a loss just hides the camera from the list and from opens.
void VirtualCamera::set_lost(bool lost)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unplugged = lost;
    if (lost && m_device_open)
        m_session_lost = true;
    m_wake.notify_all();
}

void VirtualCamera::set_frame_faults(int incomplete_every, int missing_every)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_incomplete_every = std::max(0, incomplete_every);
    m_missing_every = std::max(0, missing_every);
}

// Called and left with the lock held, though stop_acquisition releases it while joining.
// m_device_open stays true until the end, so an open attempted in that gap gets ErrorBusy.
void VirtualCamera::close_device_locked(std::unique_lock<std::mutex> &lock)
{
    stop_acquisition(lock);
    {
        std::lock_guard<std::mutex> callback_lock(m_callback_mutex);
        m_callback = nullptr;
        m_user_param = nullptr;
    }
    m_device_open = false;
}

// Asks with an arbitrary kind, since only ErrorNotImplemented matters: FeatureGain checked as a
// command answers ErrorInvalidParameter, which still counts as implemented, while the colour
// filter on a grey sensor doesn't.
Status VirtualCamera::is_implemented(DeviceHandle handle, FeatureId feature, bool *implemented)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Status status = check_device(handle);
    if (status != Ok)
        return status;
    if (!implemented)
        return ErrorInvalidParameter;
    *implemented = check_feature(feature, Kind::Command) != ErrorNotImplemented;
    return Ok;
}

Status VirtualCamera::get_int(DeviceHandle handle, FeatureId feature, std::int64_t *value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Status status = check_access(handle, feature, Kind::Integer);
    if (status != Ok)
        return status;
    if (!value)
        return ErrorInvalidParameter;
    // Widened first, so the payload product is computed in 64 bits: 1292 * 964 gives 1245488.
    const std::int64_t w = m_config.width;
    const std::int64_t h = m_config.height;
    *value = feature == FeatureWidth ? w : feature == FeatureHeight ? h : w * h;
    return Ok;
}

Status VirtualCamera::set_float(DeviceHandle handle, FeatureId feature, double value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Status status = check_access(handle, feature, Kind::Float);
    if (status != Ok)
        return status;
    if (feature == FeatureExposureTime) {
        // Written as a negated range test so that NaN is refused too. An accepted value takes
        // effect with the next frame whose brightness deliver_frame computes.
        if (!(value >= kMinExposureUs && value <= kMaxExposureUs))
            return ErrorInvalidParameter;
        m_exposure_us = value;
    } else {
        if (!(value >= 0.0 && value <= kMaxGainDb))
            return ErrorInvalidParameter;
        m_gain_db = value;
    }
    return Ok;
}

Status VirtualCamera::get_float(DeviceHandle handle, FeatureId feature, double *value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Status status = check_access(handle, feature, Kind::Float);
    if (status != Ok)
        return status;
    if (!value)
        return ErrorInvalidParameter;
    *value = feature == FeatureExposureTime ? m_exposure_us : m_gain_db;
    return Ok;
}

Status VirtualCamera::get_enum(DeviceHandle handle, FeatureId feature, std::int64_t *value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Status status = check_access(handle, feature, Kind::Enumeration);
    if (status != Ok)
        return status;
    if (!value)
        return ErrorInvalidParameter;
    if (feature == FeatureTriggerMode)
        *value = m_trigger_mode;
    else if (feature == FeatureTriggerSource)
        *value = m_trigger_source;
    else
        *value = m_config.color_filter;
    return Ok;
}

Status VirtualCamera::set_enum(DeviceHandle handle, FeatureId feature, std::int64_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Status status = check_access(handle, feature, Kind::Enumeration);
    if (status != Ok)
        return status;
    if (feature == FeaturePixelColorFilter)
        return ErrorInvalidAccess;
    if (value != 0 && value != 1)
        return ErrorInvalidParameter;
    if (feature == FeatureTriggerMode) {
        m_trigger_mode = value;
        // Triggers count only while they are awaited.
        m_pending_triggers = 0;
    } else {
        m_trigger_source = value;
    }
    m_wake.notify_all();
    return Ok;
}

Status VirtualCamera::send_command(DeviceHandle handle, FeatureId feature)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const Status status = check_access(handle, feature, Kind::Command);
    if (status != Ok)
        return status;
    switch (feature) {
    case FeatureAcquisitionStart:
        start_acquisition();
        break;
    case FeatureAcquisitionStop:
        stop_acquisition(lock);
        break;
    default:
        // Without trigger mode, or with the hardware source, the command is
        // accepted and changes nothing.
        if (m_acquiring && m_trigger_mode == TriggerModeOn
            && m_trigger_source == TriggerSourceSoftware) {
            // Counted rather than flagged, so three triggers sent during one slow callback lead to
            // three more frames.
            ++m_pending_triggers;
            m_wake.notify_all();
        }
        break;
    }
    return Ok;
}

Status VirtualCamera::register_capture_callback(DeviceHandle handle, void *user_param,
                                                CaptureCallback callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Status status = check_device(handle);
    if (status != Ok)
        return status;
    if (!callback)
        return ErrorInvalidParameter;
    // Waits for a running callback to end, then swaps function and user pointer together, so
    // deliver_frame can't pair an old one with a new one.
    std::lock_guard<std::mutex> callback_lock(m_callback_mutex);
    m_callback = callback;
    m_user_param = user_param;
    return Ok;
}

Status VirtualCamera::unregister_capture_callback(DeviceHandle handle)
{
    {
        // m_mutex is given up before the wait below: a callback in progress that calls a method
        // needing it could otherwise never finish.
        std::lock_guard<std::mutex> lock(m_mutex);
        const Status status = check_device(handle);
        if (status != Ok && status != ErrorDeviceLost)
            return status;
    }
    // Waits for a callback in progress.
    std::lock_guard<std::mutex> callback_lock(m_callback_mutex);
    m_callback = nullptr;
    m_user_param = nullptr;
    return Ok;
}

// Caller holds m_mutex, so the new thread blocks at its first lock until the command lets go of
// it. A second start does nothing. Triggers left from before are dropped, but frame numbers go on
// counting.
void VirtualCamera::start_acquisition()
{
    if (m_acquiring)
        return;
    m_acquiring = true;
    m_stop_thread = false;
    m_pending_triggers = 0;
    m_thread = std::thread([this] { acquisition_loop(); });
}

// The thread needs m_mutex to see m_stop_thread and leave its loop, so joining with the mutex held
// would hang; it is released for the join and taken again for the caller. Not to be called from
// the capture callback, which runs on the thread being joined.
void VirtualCamera::stop_acquisition(std::unique_lock<std::mutex> &lock)
{
    if (!m_acquiring)
        return;
    m_acquiring = false;
    m_stop_thread = true;
    m_pending_triggers = 0;
    m_wake.notify_all();
    std::thread thread = std::move(m_thread);
    lock.unlock();
    thread.join();
    lock.lock();
}

// Runs on m_thread and holds m_mutex except while it waits or deliver_frame lets go of it. If at
// 10 fps a frame due at 100 ms is only reached at 450 ms, the next is due at 450, and the slots at
// 200, 300 and 400 ms aren't made up.
void VirtualCamera::acquisition_loop()
{
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / m_config.fps));
    std::unique_lock<std::mutex> lock(m_mutex);
    auto next = Clock::now();
    while (!m_stop_thread) {
        if (m_trigger_mode == TriggerModeOff) {
            // True means that a stop or a mode change ended the wait, so the loop looks again;
            // false means that the frame's time has come.
            if (m_wake.wait_until(lock, next, [this] {
                    return m_stop_thread || m_trigger_mode != TriggerModeOff;
                }))
                continue;
            // A late frame delays the next one instead of causing a burst.
            next = std::max(next + period, Clock::now());
            deliver_frame(lock);
        } else {
            m_wake.wait(lock, [this] {
                return m_stop_thread || m_pending_triggers > 0 || m_trigger_mode == TriggerModeOff;
            });
            // Stop wins over queued triggers, and one trigger is used per round, so a stop is
            // noticed between frames.
            if (!m_stop_thread && m_pending_triggers > 0) {
                --m_pending_triggers;
                deliver_frame(lock);
            }
            next = Clock::now();
        }
    }
}

void VirtualCamera::deliver_frame(std::unique_lock<std::mutex> &lock)
{
    // An unplugged camera sends nothing; a frame number that is lost on the
    // way is used up all the same.
    if (m_session_lost)
        return;
    const std::uint64_t id = ++m_frame_id;
    // With incomplete_every 3 and missing_every 6, frame 3 arrives without pixels, 6 is skipped
    // and 9 is incomplete again. A skipped frame appears in neither statistic.
    if (m_missing_every > 0 && id % static_cast<std::uint64_t>(m_missing_every) == 0)
        return;
    const bool complete = !(m_incomplete_every > 0 && id % static_cast<std::uint64_t>(m_incomplete_every) == 0);
    ++(complete ? m_statistics.completed_frames : m_statistics.failed_frames);
    // Exposure scales linearly and gain by a factor of 10 per 20 dB: 200 us with 20 dB gives 2 *
    // 10 = 20 times the reference. Computed before the unlock, since both settings are guarded by
    // m_mutex.
    const double brightness =
        m_exposure_us / kReferenceExposureUs * std::pow(10.0, m_gain_db / 20.0);
    // Rendering and the callback may take long; with m_mutex free, other calls go on meanwhile and
    // a stop can be requested.
    lock.unlock();
    {
        std::lock_guard<std::mutex> callback_lock(m_callback_mutex);
        if (m_callback) {
            if (complete)
                m_synth->render(id, brightness, m_frame.data());
            FrameData frame{};
            frame.user_param = m_user_param;
            frame.status = complete ? Ok : ErrorGeneric;
            // Points into m_frame, which the next complete frame overwrites, so the receiver has
            // to copy pixels it wants to keep before it returns.
            frame.image_buf = complete ? m_frame.data() : nullptr;
            frame.image_size = complete ? static_cast<std::int32_t>(m_frame.size()) : 0;
            frame.width = m_config.width;
            frame.height = m_config.height;
            frame.pixel_format = m_config.color ? PixelBayer8 : PixelMono8;
            frame.frame_id = id;
            frame.timestamp_us = static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
                    .count());
            m_callback(&frame);
        }
    }
    lock.lock();
}

} // namespace orv_sdk
