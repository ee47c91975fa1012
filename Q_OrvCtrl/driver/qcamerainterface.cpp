/*
 * Drives one camera by wrapping each SDK call in a job for a device queue, where the device handle
 * lives, while the driver's own state stays with the caller. A job is either waited for, with the
 * event loop kept running on the application thread, or posted with a reply handler. Because other
 * calls can run during a wait, counters of closes, losses and camera generations tell the resumed
 * code whether its camera is still the same one. Frames come in the other way, from the SDK
 * callback through a locked frame store to a signal, and a timer judges their silence to detect a
 * lost link.
 */
#include "qcamerainterface.h"

#include "device_choice.h"
#include "device_replies.h"
#include "sdk_library_users.h"

#include <orv_log.h>

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>
#include <cmath>
#include <limits>

namespace {

// Upper bound handed to the SDK for one refresh of the device list, both when counting and when
// opening.
constexpr std::uint32_t kListTimeoutMs = 1000;
// Larger sensors than this are taken for a failed geometry read.
constexpr std::int64_t kMaxSide = 65535;
// Least silence tolerated in free run once a frame rate is known, so that a fast camera is not
// given up after a few milliseconds.
constexpr qint64 kSilenceFloorMs = 500;
// Used in place of the rate-based limit while no mean frame interval has been measured yet.
constexpr qint64 kSilenceBeforeRateMs = 1500;
// Base wait for the frame of a software trigger; trigger_silence_limit_ms() adds the exposure to
// it.
constexpr qint64 kTriggerSilenceMs = 1000;

// How far the open's job got, in its reply.
enum OpenOutcome : std::int64_t { kNoneListed = 0, kOpening = 1, kHeldAlready = 2, kListUnread = 3 };

} // namespace

// The queue is made only when the library start succeeds, so m_lib_ok and a non-null m_queue go
// together. The watch timer is only prepared here; start_watch() sets it running once acquisition
// has started.
CameraDH::CameraDH()
    : QObject(nullptr)
    , m_sdk(orv_sdk::default_sdk())
    , m_device(std::make_shared<DeviceSide>())
    , m_replies(std::make_unique<DeviceReplies>())
{
    opened = false;
    // A failed library start leaves the driver inert instead of ending the
    // host: every operation below then returns without touching the SDK.
    if (m_sdk && orv::acquire_sdk_library(*m_sdk) == orv_sdk::Ok) {
        m_lib_ok = true;
        m_queue = DeviceCallQueue::of_provider(m_sdk.get());
        qCDebug(orv_log_camera).noquote() << QStringLiteral("GXInitLib ok");
    } else {
        qCDebug(orv_log_camera).noquote() << QStringLiteral("GXInitLib fail");
    }
    opened = false;
    img = nullptr;
    acquiring = false;
    trigger_on = false;
    m_watch.setInterval(kWatchIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, &CameraDH::watch_link);
}

CameraDH::~CameraDH()
{
    // Set before anything else so that waits_in_event_loop() answers false: close() then blocks on
    // the condition variable instead of running events that could call into an object being
    // destroyed.
    m_in_destructor = true;
    if (opened)
        qCDebug(orv_log_camera).noquote() << QStringLiteral("close camera");
    // A re-open that failed may have left an earlier registration behind.
    if (opened || m_callback_registered)
        close();
    if (m_queue) {
        // Whatever is still queued for this driver (an abandon, a probe)
        // runs before the provider may go.
        m_queue->drain();
        m_queue.reset();
    }
    // Only a successful acquire is paired with a release, and it comes after the drain because
    // queued jobs still use the SDK.
    if (m_lib_ok && orv::release_sdk_library(*m_sdk) != orv_sdk::Ok)
        qCDebug(orv_log_camera).noquote() << QStringLiteral("GXCloseLib fail");
}

// An event-loop wait needs an application, a caller on the application's thread and a driver that
// lives on that same thread. A worker thread calling in gets false and blocks until its job is
// done.
bool CameraDH::waits_in_event_loop() const
{
    return !m_in_destructor && QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread() && thread() == QThread::currentThread();
}

// Wraps a job so that a failure caused by a vanished device has one status. If a call fails with
// some other error while the provider reports the device as disconnected, the reply becomes
// ErrorDeviceLost, which is the one status lost_by() reacts to.
CameraDH::DeviceJob CameraDH::checked(DeviceJob job)
{
    return [job = std::move(job)](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
        DeviceReply reply = job(sdk, device);
        // A failed call may be how the provider found out.
        bool connected = true;
        // Without a handle there is nothing to ask about. Since connected starts as true, a
        // connection query that itself fails leaves the job's own status in place.
        if (reply.status != orv_sdk::Ok && reply.status != orv_sdk::ErrorDeviceLost && device.handle
            && sdk.is_connected(device.handle, &connected) == orv_sdk::Ok && !connected)
            reply.status = orv_sdk::ErrorDeviceLost;
        return reply;
    };
}

// Queues the job and waits for its reply. On the application thread the wait runs the event loop,
// so slots, timers, and even close() or another open() may run before this returns; callers must
// check again any state they rely on afterwards.
CameraDH::DeviceReply CameraDH::call_device(DeviceJob job)
{
    if (!m_queue)
        return DeviceReply{orv_sdk::ErrorNotInitialised};
    // Shared between the waiter and the job, because a loss can end the wait while the job is
    // still queued or held in the SDK. For the same reason callers capture shared pointers, not
    // references to their locals, for results the job writes.
    struct Pending {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        DeviceReply reply;
    };
    auto pending = std::make_shared<Pending>();
    const bool in_event_loop = waits_in_event_loop();
    m_queue->post([replies = m_replies.get(), pending, in_event_loop, sdk = m_sdk, device = m_device,
                   job = checked(std::move(job))] {
        const DeviceReply reply = job(*sdk, *device);
        {
            std::lock_guard<std::mutex> lock(pending->mutex);
            pending->reply = reply;
            pending->done = true;
        }
        pending->answered.notify_one();
        // Wakes the waiting event loop. The driver waits for its jobs before
        // it goes, so `replies` is still there.
        if (in_event_loop)
            replies->push(nullptr);
    });
    const auto done = [&] {
        std::lock_guard<std::mutex> lock(pending->mutex);
        return pending->done;
    };
    // This wait ends only with the job's answer; a loss does not cut it short as it does in the
    // event loop below.
    if (!in_event_loop) {
        std::unique_lock<std::mutex> lock(pending->mutex);
        pending->answered.wait(lock, [&] { return pending->done; });
        return pending->reply;
    }
    // Remembered so that only a loss declared during this wait ends it. drop_lost_camera() raises
    // m_losses from a slot run by the loop below, which frees the caller from a job stuck on a
    // dead link.
    const std::uint64_t losses = m_losses;
    ++m_waits;
    while (!done() && m_losses == losses)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    --m_waits;
    // The job may still run later; its reply then goes into Pending and nobody reads it.
    if (!done())
        return DeviceReply{orv_sdk::ErrorDeviceLost};
    std::lock_guard<std::mutex> lock(pending->mutex);
    return pending->reply;
}

// Queues the job without waiting. The handler is not run by the job but handed to m_replies with a
// copy of the reply, and it may come after the camera was closed or replaced, so handlers that
// change state compare m_generation first.
void CameraDH::post_device(DeviceJob job, std::function<void(const DeviceReply &)> done)
{
    if (!m_queue)
        return;
    m_queue->post([replies = m_replies.get(), sdk = m_sdk, device = m_device, job = checked(std::move(job)),
                   done = std::move(done)] {
        const DeviceReply reply = job(*sdk, *device);
        replies->push([reply, done] { done(reply); });
    });
}

int CameraDH::get_device_count()
{
    if (!m_lib_ok)
        return 0;
    const DeviceReply reply = call_device([](orv_sdk::CameraSdk &sdk, DeviceSide &) {
        std::uint32_t count = 0;
        DeviceReply r;
        r.status = sdk.update_device_list(&count, kListTimeoutMs);
        r.integer = count;
        return r;
    });
    // A failed refresh and an empty list both give 0.
    return reply.status == orv_sdk::Ok ? static_cast<int>(reply.integer) : 0;
}

// Lists the devices, picks one and opens it in a single job, then sets up the driver's state, the
// frame matrix and the callback. Success shows in is_open(), as nothing is returned. With a device
// already held, only the list and m_listed_at_open are refreshed.
void CameraDH::open(std::string ip, int mode)
{
    Q_UNUSED(mode);
    m_listed_at_open = false;
    if (!m_lib_ok)
        return;
    auto first = std::make_shared<orv_sdk::DeviceInfo>();
    // A close while the open waits wins: its job closes what this one opened.
    const std::uint64_t closes = m_closes;
    // The list, the open and nothing else in one job: a close asked for
    // meanwhile finds the device in the queue's hands, and closes it.
    auto content = std::make_shared<std::string>();
    const DeviceReply listed = call_device([first, content, ip](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
        DeviceReply r;
        std::uint32_t count = 0;
        r.status = sdk.update_device_list(&count, kListTimeoutMs);
        std::vector<orv_sdk::DeviceInfo> infos;
        if (r.status == orv_sdk::Ok && count > 0) {
            infos.resize(count);
            // The size is passed in bytes, not records: three devices make 3 * sizeof(DeviceInfo).
            std::size_t size = count * sizeof(orv_sdk::DeviceInfo);
            r.status = sdk.get_all_device_info(infos.data(), &size);
        }
        if (r.status != orv_sdk::Ok || count == 0) {
            // Tells an unusable list from an empty one. With a count of 2 and a failed record
            // read, infos already has 2 entries and the outcome is kListUnread; a failed refresh
            // leaves infos empty and gives kNoneListed.
            r.integer = count == 0 || infos.empty() ? kNoneListed : kListUnread;
            return r;
        }
        // The camera at the saved address, else the record "1": the first listed.
        const int at_address = orv::listed_at_address(infos, ip);
        *first = infos[at_address < 0 ? 0 : static_cast<std::size_t>(at_address)];
        // An open asked for while this one waited has the device already.
        if (device.handle) {
            // The caller returns on this outcome without touching driver state, since the open
            // that got the handle does the set-up itself.
            r.integer = kHeldAlready;
            return r;
        }
        r.integer = kOpening;
        static const char kFirst[] = "1";
        // Without a listed match the camera is opened by index "1"; with one, by the address from
        // its own record. The content pointer refers to kFirst or to *first, both of which outlive
        // the SDK call.
        const orv_sdk::OpenParam param = at_address < 0
            ? orv_sdk::OpenParam{kFirst, orv_sdk::OpenByIndex, orv_sdk::AccessExclusive}
            : orv_sdk::OpenParam{first->ip_address, orv_sdk::OpenByIp, orv_sdk::AccessExclusive};
        *content = param.content;
        orv_sdk::DeviceHandle handle = nullptr;
        r.status = sdk.open_device(&param, &handle);
        // The handle is stored only after a successful open, so a non-null device.handle means the
        // queue holds a device that must be closed or abandoned.
        if (r.status == orv_sdk::Ok)
            device.handle = handle;
        return r;
    });
    // A wait that a loss ended answers kNoneListed, as a failed refresh does.
    m_listed_at_open = listed.integer != kNoneListed;
    // If close() ran during the wait, its job is queued behind this one and closes the device just
    // opened, so the driver must stay in its closed state.
    if (listed.integer != kOpening || closes != m_closes)
        return;
    // Makes replies still under way for an earlier camera stale.
    ++m_generation;
    m_camera_name = QStringLiteral("%1 %2 (%3)")
                        .arg(QString::fromUtf8(first->vendor_name), QString::fromUtf8(first->model_name),
                             QString::fromUtf8(first->serial_number))
                        .simplified();
    // Cached settings, counters and trigger state belong to the previous camera and must not feed
    // the silence limits of this one.
    m_exposure_known = false;
    m_gain_known = false;
    m_trigger_mode_on = false;
    m_counters.reset();
    m_trigger_unanswered = false;
    m_since_trigger.invalidate();

    qCDebug(orv_log_camera).noquote() << QString::fromStdString(*content);
    if (listed.status != orv_sdk::Ok) {
        opened = false;
        qCDebug(orv_log_camera).noquote() << QStringLiteral("camera open fail");
        return;
    }
    opened = true;
    // A lost camera that could not be opened is still lost.
    m_lost = false;
    qCDebug(orv_log_camera).noquote() << QStringLiteral("camera open");
    // Comes before the callback registration so that the frame matrix has its shape before the
    // first frame can arrive.
    init();
    if (closes != m_closes)
        return;
    m_deliver = true;
    // The driver itself is registered as the user pointer, which capture_callback() casts back to
    // CameraDH.
    const DeviceReply registered = call_device([this](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
        return DeviceReply{sdk.register_capture_callback(device.handle, this, &CameraDH::capture_callback)};
    });
    // A close during the wait has already cleared the flag, and setting it again would claim a
    // registration that is gone.
    if (registered.status == orv_sdk::Ok && closes == m_closes) {
        m_callback_registered = true;
        qCDebug(orv_log_camera).noquote() << QStringLiteral("GXRegisterCaptureCallback ok");
    }
}

// Reads colour capability and geometry from the device and shapes the frame matrix to them.
// Returns whether a matrix exists, which may be an earlier one when the new geometry is refused.
bool CameraDH::init()
{
    if (!m_lib_ok)
        return false;
    struct Geometry {
        bool colour = false;
        std::int64_t filter, w, h, payload;
    };
    // Filled with the current members first, because the statuses of the reads below are not
    // looked at: a value that cannot be read keeps its former content and the geometry check
    // decides.
    auto geometry = std::make_shared<Geometry>(Geometry{false, color_filter, width, height, payload_size});
    call_device([geometry](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
        Geometry &g = *geometry;
        sdk.is_implemented(device.handle, orv_sdk::FeaturePixelColorFilter, &g.colour);
        sdk.get_enum(device.handle, orv_sdk::FeaturePixelColorFilter, &g.filter);
        sdk.get_int(device.handle, orv_sdk::FeatureWidth, &g.w);
        sdk.get_int(device.handle, orv_sdk::FeatureHeight, &g.h);
        if (g.colour)
            sdk.get_int(device.handle, orv_sdk::FeaturePayloadSize, &g.payload);
        return DeviceReply{orv_sdk::Ok};
    });
    // Read only once the job has answered; a loss before that leaves the
    // values as they were.
    const Geometry g = opened ? *geometry : Geometry{false, color_filter, width, height, payload_size};
    const bool colour = g.colour;
    const std::int64_t filter = g.filter, w = g.w, h = g.h, payload = g.payload;

    // A matrix is only made for a geometry that cv::Mat can hold; a colour
    // frame needs one raw byte per pixel in the staging buffer.
    const bool geometry_ok = w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide
        && (!colour || (payload >= w * h && payload <= 4 * w * h));
    // For a 1920 x 1080 colour camera the payload has to lie between 2073600 and 8294400 bytes; a
    // grey camera is judged by its sides alone. A refused geometry leaves the members and the
    // existing matrix unchanged.
    if (!geometry_ok) {
        qCDebug(orv_log_camera).noquote() << QStringLiteral("camera geometry invalid,%1,%2").arg(w).arg(h);
        return img != nullptr;
    }

    is_color = colour;
    color_filter = filter;
    width = w;
    height = h;
    img = m_frames.reshape(static_cast<int>(w), static_cast<int>(h), colour,
                           static_cast<std::int32_t>(filter),
                           colour ? static_cast<std::size_t>(payload) : 0);
    // Fetched after reshape(), which was given the staging size: the payload for colour, 0 for
    // grey.
    raw_buf = m_frames.staging();
    if (colour) {
        payload_size = payload;
        qCDebug(orv_log_camera).noquote() << QStringLiteral("color");
    } else {
        qCDebug(orv_log_camera).noquote() << QStringLiteral("gray,%1,%2").arg(width).arg(height);
    }
    return img != nullptr;
}

// Starts the stream and, on success, the link watch. The trigger methods call it themselves when
// nothing is being acquired yet.
void CameraDH::start()
{
    if (!m_lib_ok)
        return;
    const orv_sdk::Status status = call_device([](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
                                       return DeviceReply{sdk.send_command(device.handle, orv_sdk::FeatureAcquisitionStart)};
                                   }).status;
    if (status == orv_sdk::Ok) {
        acquiring = true;
        qCDebug(orv_log_camera).noquote() << QStringLiteral("GX_COMMAND_ACQUISITION_START ok");
        start_watch();
    } else {
        acquiring = false;
        qCDebug(orv_log_camera).noquote() << QStringLiteral("GX_COMMAND_ACQUISITION_START fail");
        lost_by(status, "acquisition start");
    }
}

// Takes a new baseline of record count and time; otherwise the pause before this start would count
// as silence at the first tick.
void CameraDH::start_watch()
{
    m_records_seen = m_counters.records();
    m_silence.start();
    m_watch.start();
}

void CameraDH::stop()
{
    if (!m_lib_ok)
        return;
    // Stopped before the command goes out, because the wait below can run timers and the silence
    // of a stopping stream would look like a lost camera.
    m_watch.stop();
    const orv_sdk::Status status = call_device([](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
                                       return DeviceReply{sdk.send_command(device.handle, orv_sdk::FeatureAcquisitionStop)};
                                   }).status;
    if (status == orv_sdk::Ok) {
        acquiring = false;
        qCDebug(orv_log_camera).noquote() << QStringLiteral("GX_COMMAND_ACQUISITION_STOP ok");
    } else {
        qCDebug(orv_log_camera).noquote() << QStringLiteral("GX_COMMAND_ACQUISITION_STOP fail");
    }
}

void CameraDH::close()
{
    if (!m_lib_ok)
        return;
    m_watch.stop();
    m_trigger_unanswered = false;
    // Closed by hand: no longer lost, whatever it was.
    m_lost = false;
    // Both counters rise here, but they answer different questions: m_generation also changes on
    // an open or a loss and voids late replies, while m_closes changes only here and tells open()
    // that a close overtook it.
    ++m_generation;
    ++m_closes;
    // The driver's state is that of a closed camera at once; the job then
    // closes whatever device the queue holds when its turn comes.
    opened = false;
    acquiring = false;
    m_callback_registered = false;
    call_device([](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
        // There is no handle when the open failed or a loss has already abandoned the device;
        // closing is then a success.
        if (!device.handle)
            return DeviceReply{orv_sdk::Ok};
        sdk.send_command(device.handle, orv_sdk::FeatureAcquisitionStop);
        sdk.unregister_capture_callback(device.handle);
        const orv_sdk::Status status = sdk.close_device(device.handle);
        // Cleared whatever close_device() answered, so no later job uses the handle and the next
        // open is not taken for kHeldAlready.
        device.handle = nullptr;
        return DeviceReply{status};
    });
}

bool CameraDH::is_open()
{
    return opened;
}

// The driver's flags change only when the camera has accepted the mode. m_trigger_mode_on is the
// one the watch and the trigger bookkeeping read, and a trigger still waiting for its frame is
// forgotten with the switch.
void CameraDH::set_trigger_mode_on(bool on)
{
    if (!m_lib_ok)
        return;
    const std::int64_t value = on ? orv_sdk::TriggerModeOn : orv_sdk::TriggerModeOff;
    const orv_sdk::Status status = call_device([value](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
                                       return DeviceReply{sdk.set_enum(device.handle, orv_sdk::FeatureTriggerMode, value)};
                                   }).status;
    if (status == orv_sdk::Ok) {
        qCDebug(orv_log_camera).noquote() << (on ? tr("GX_TRIGGER_MODE_ON") : tr("GX_TRIGGER_MODE_OFF"));
        trigger_on = on;
        m_trigger_mode_on = on;
        m_trigger_unanswered = false;
    } else {
        qCDebug(orv_log_camera).noquote() << tr("set_trigger_mode fail ");
        lost_by(status, "trigger mode");
    }
}

// trig_free turns trigger mode off, while the other two only choose the source. Trigger mode
// itself is turned on through set_trigger_mode_on().
void CameraDH::set_trigger_mode(eCamTriggerMode mode)
{
    if (!m_lib_ok)
        return;
    const auto set_enum = [this](orv_sdk::FeatureId feature, std::int64_t value) {
        return call_device([feature, value](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
                   return DeviceReply{sdk.set_enum(device.handle, feature, value)};
               }).status;
    };
    orv_sdk::Status status = orv_sdk::Ok;
    switch (mode) {
    case trig_free:
        status = set_enum(orv_sdk::FeatureTriggerMode, orv_sdk::TriggerModeOff);
        if (status == orv_sdk::Ok) {
            qCDebug(orv_log_camera).noquote() << tr("trig_free ok");
            m_trigger_mode_on = false;
        }
        break;
    case trig_software:
        status = set_enum(orv_sdk::FeatureTriggerSource, orv_sdk::TriggerSourceSoftware);
        if (status == orv_sdk::Ok) {
            qCDebug(orv_log_camera).noquote() << tr("trig_software ok");
            m_trigger_source = trig_software;
        }
        break;
    case trig_hardware:
        status = set_enum(orv_sdk::FeatureTriggerSource, orv_sdk::TriggerSourceHardware);
        if (status == orv_sdk::Ok) {
            qCDebug(orv_log_camera).noquote() << tr("trig_hardware ok");
            m_trigger_source = trig_hardware;
        }
        break;
    }
    // One call serves every case, as lost_by() ignores any status other than ErrorDeviceLost.
    lost_by(status, "trigger source");
}

void CameraDH::set_camera_para(QCameraControl_Type type, double value)
{
    // The cast to unsigned turns a negative type into a very large number, so this one comparison
    // refuses values on both sides of the range.
    if (!m_lib_ok || static_cast<unsigned>(type) > Type_QC_Gain)
        return;
    const auto set_enum = [this](orv_sdk::FeatureId feature, std::int64_t v) {
        return call_device([feature, v](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
                   return DeviceReply{sdk.set_enum(device.handle, feature, v)};
               }).status;
    };
    switch (type) {
    case Type_QC_Freerun: {
        const orv_sdk::Status status = set_enum(orv_sdk::FeatureTriggerMode, orv_sdk::TriggerModeOff);
        if (status == orv_sdk::Ok) {
            qCDebug(orv_log_camera).noquote() << tr("Type_QC_Freerun ok");
            m_trigger_mode_on = false;
        }
        lost_by(status, "free run");
        break;
    }
    case Type_QC_TriggerSource: {
        // Truncation of a value outside the 32-bit range is undefined: such
        // a source is refused rather than sent as garbage.
        const double truncated = std::trunc(value);
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused too. 1.9 becomes source 1, while 3e9 is dropped.
        if (!(truncated >= std::numeric_limits<std::int32_t>::min()
              && truncated <= std::numeric_limits<std::int32_t>::max()))
            break;
        const std::int64_t source = static_cast<std::int32_t>(truncated);
        const orv_sdk::Status status = set_enum(orv_sdk::FeatureTriggerSource, source);
        if (status == orv_sdk::Ok) {
            qCDebug(orv_log_camera).noquote() << tr("TRIGGER_SOURCE ok");
            // Any other source is still sent to the camera, but m_trigger_source keeps its last
            // value.
            if (source == orv_sdk::TriggerSourceSoftware || source == orv_sdk::TriggerSourceHardware)
                m_trigger_source = source == orv_sdk::TriggerSourceSoftware ? trig_software : trig_hardware;
        }
        lost_by(status, "trigger source");
        break;
    }
    case Type_QC_Exposure:
        set_exp_time(value);
        break;
    case Type_QC_Gain:
        set_gain(value);
        break;
    }
}

// The accepted exposure is cached because both silence limits grow with it: a longer exposure must
// not look like a dead link.
bool CameraDH::set_exp_time(double value)
{
    if (!m_lib_ok)
        return false;
    const orv_sdk::Status status = call_device([value](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
                                       return DeviceReply{sdk.set_float(device.handle, orv_sdk::FeatureExposureTime, value)};
                                   }).status;
    if (status == orv_sdk::Ok) {
        m_exposure_us = value;
        m_exposure_known = true;
    } else
        lost_by(status, "exposure");
    return status == orv_sdk::Ok;
}

bool CameraDH::set_gain(double value)
{
    if (!m_lib_ok)
        return false;
    const orv_sdk::Status status = call_device([value](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
                                       return DeviceReply{sdk.set_float(device.handle, orv_sdk::FeatureGain, value)};
                                   }).status;
    if (status == orv_sdk::Ok) {
        qCDebug(orv_log_camera).noquote() << tr("GX_FLOAT_GAIN ok");
        m_gain_db = value;
        m_gain_known = true;
    } else {
        lost_by(status, "gain");
    }
    return status == orv_sdk::Ok;
}

namespace {

// Reads one float feature on the device queue.
template <typename Reply, typename Side>
Reply read_float(orv_sdk::CameraSdk &sdk, Side &device, orv_sdk::FeatureId feature)
{
    Reply r;
    r.status = sdk.get_float(device.handle, feature, &r.real);
    return r;
}

} // namespace

// value is written only on success, and the reading also refreshes the cache that known_gain()
// answers from.
bool CameraDH::get_gain(double &value)
{
    if (!m_lib_ok)
        return false;
    const DeviceReply reply = call_device([](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
        return read_float<DeviceReply>(sdk, device, orv_sdk::FeatureGain);
    });
    if (reply.status != orv_sdk::Ok)
        return false;
    value = reply.real;
    m_gain_db = value;
    m_gain_known = true;
    return true;
}

// Answers from the cache and asks the camera only when nothing is known and it is open, so it
// usually costs no wait. value is written even when false is returned, so callers must look at the
// result first.
bool CameraDH::known_exposure(double &value)
{
    if (!m_exposure_known && opened)
        m_exposure_known = get_exp_time(m_exposure_us);
    value = m_exposure_us;
    return m_exposure_known;
}

bool CameraDH::known_gain(double &value)
{
    if (!m_gain_known && opened)
        get_gain(m_gain_db);
    value = m_gain_db;
    return m_gain_known;
}

bool CameraDH::get_exp_time(double &value)
{
    if (!m_lib_ok)
        return false;
    const DeviceReply reply = call_device([](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
        return read_float<DeviceReply>(sdk, device, orv_sdk::FeatureExposureTime);
    });
    if (reply.status != orv_sdk::Ok)
        return false;
    value = reply.real;
    m_exposure_us = value;
    m_exposure_known = true;
    return true;
}

// Sends one software trigger, starting acquisition if needed, and starts the clock by which the
// watch expects its frame. Nothing is sent when the camera's own source setting is not software.
void CameraDH::send_software_trigger_once()
{
    if (!m_lib_ok)
        return;
    // The wait for the trigger's frame starts now: a link that holds the
    // calls below must not hold the loss back.
    m_trigger_asked_early = false;
    // Clears an earlier trigger whose frame has arrived, so that this one gets a clock of its own.
    settle_trigger();
    if (opened && acquiring && m_trigger_mode_on && m_trigger_source == trig_software && !m_trigger_unanswered) {
        note_trigger(m_counters.records());
        m_trigger_asked_early = true;
    }
    const std::uint64_t generation = m_generation;
    const DeviceReply read = call_device([](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
        DeviceReply r;
        r.status = sdk.get_enum(device.handle, orv_sdk::FeatureTriggerSource, &r.integer);
        return r;
    });
    // The camera was closed, lost or reopened during the wait, and that path has already reset the
    // trigger state.
    if (generation != m_generation)
        return;
    // Takes back only a wait that this call began early; an older trigger still unanswered keeps
    // its clock.
    const auto not_sent = [this] {
        if (m_trigger_asked_early)
            m_trigger_unanswered = false;
    };
    if (read.status != orv_sdk::Ok) {
        not_sent();
        lost_by(read.status, "trigger source read");
        return;
    }
    if (!acquiring)
        start();
    // opened is tested again because start() may itself have found the device gone.
    if (read.integer != orv_sdk::TriggerSourceSoftware || !opened) {
        not_sent();
        return;
    }
    // Counted before the trigger goes out: its frame may come at once.
    const std::uint64_t records = m_counters.records();
    const orv_sdk::Status status = call_device([](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
                                       return DeviceReply{sdk.send_command(device.handle, orv_sdk::FeatureTriggerSoftware)};
                                   }).status;
    if (generation != m_generation)
        return;
    if (status == orv_sdk::Ok) {
        qCDebug(orv_log_camera).noquote() << tr("GX_COMMAND_TRIGGER_SOFTWARE once");
        if (!m_trigger_asked_early)
            note_trigger(records);
    } else {
        qCDebug(orv_log_camera).noquote() << tr("GX_COMMAND_TRIGGER_SOFTWARE fail");
        not_sent();
        lost_by(status, "software trigger");
    }
}

// Two clocks are kept. With triggers at 0 ms and 300 ms and no frame between, m_since_trigger
// counts from 300 but m_unanswered_since from 0, so repeated triggers cannot keep putting off the
// loss.
void CameraDH::note_trigger(std::uint64_t records_before)
{
    m_since_trigger.start();
    // A trigger in free run expects no frame of its own.
    if (!m_trigger_unanswered && m_trigger_mode_on) {
        m_trigger_unanswered = true;
        m_records_at_trigger = records_before;
        m_unanswered_since.start();
    }
}

// Any change in the record count answers the trigger: 41 at the trigger and 42 now settles it.
void CameraDH::settle_trigger()
{
    if (m_trigger_unanswered && m_counters.records() != m_records_at_trigger)
        m_trigger_unanswered = false;
}

// Returns -1 when the library is not running or the trigger source cannot be read, else 0. The 0
// does not promise that a trigger was sent.
long CameraDH::grab_image(cv::Mat &frame, int n)
{
    // The triggered frame arrives through sig_image like any other.
    Q_UNUSED(frame);
    Q_UNUSED(n);
    if (!m_lib_ok)
        return -1;
    const DeviceReply read = call_device([](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
        DeviceReply r;
        r.status = sdk.get_enum(device.handle, orv_sdk::FeatureTriggerSource, &r.integer);
        return r;
    });
    if (read.status != orv_sdk::Ok)
        return -1;
    if (!acquiring)
        start();
    if (read.integer != orv_sdk::TriggerSourceSoftware)
        return 0;
    const std::uint64_t records = m_counters.records();
    if (call_device([](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
            return DeviceReply{sdk.send_command(device.handle, orv_sdk::FeatureTriggerSoftware)};
        }).status
        == orv_sdk::Ok) {
        qCDebug(orv_log_camera).noquote() << tr("once-----------");
        note_trigger(records);
    }
    return 0;
}

cv::Mat CameraDH::get_image()
{
    return cv::Mat(0, 0, CV_8UC1);
}

FrameHandover::Take CameraDH::take_frame(const cv::Mat *sent, cv::Mat &dst, std::uint64_t &seen)
{
    return m_frames.take_if_new(sent, dst, seen);
}

bool CameraDH::is_frame_matrix(const cv::Mat *m) const
{
    // img changes only in init, on this thread.
    return m && m == img;
}

bool CameraDH::copy_frame_if_new(cv::Mat &dst, std::uint64_t &seen)
{
    return m_frames.take_if_new(img, dst, seen) == FrameHandover::Take::copied;
}

std::uint64_t CameraDH::frame_count() const
{
    return m_frames.frames();
}

FrameCounts CameraDH::frame_counts() const
{
    return m_counters.counts();
}

orv_sdk::StreamStatistics CameraDH::stream_statistics()
{
    // Shared with the job, which can outlive the wait. A closed camera or a failed read gives
    // default statistics.
    auto statistics = std::make_shared<orv_sdk::StreamStatistics>();
    if (m_lib_ok && opened) {
        const DeviceReply reply = call_device([statistics](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
            orv_sdk::StreamStatistics read;
            const orv_sdk::Status status = sdk.get_stream_statistics(device.handle, &read);
            *statistics = read;
            return DeviceReply{status};
        });
        // Read only once the job has answered.
        if (reply.status != orv_sdk::Ok)
            return orv_sdk::StreamStatistics();
    }
    return *statistics;
}

// Gives -1 if no trigger was sent since the last open. answered is also true when no trigger is
// outstanding, and it turns true only when settle_trigger() next runs, not at the moment the frame
// arrives.
qint64 CameraDH::ms_since_trigger(bool *answered) const
{
    if (answered)
        *answered = !m_trigger_unanswered;
    return m_since_trigger.isValid() ? m_since_trigger.elapsed() : -1;
}

qint64 CameraDH::frame_silence_limit_ms() const
{
    // Twice the exposure, turned from microseconds to milliseconds: 20000 gives 40.
    const qint64 exposures = static_cast<qint64>(2.0 * m_exposure_us / 1000.0);
    const double interval = m_counters.counts().mean_interval_ms;
    if (!(interval > 0.0))
        return kSilenceBeforeRateMs + exposures;
    // Four mean intervals, but not less than the floor. With that exposure, a 40 ms interval gives
    // max(500, 160) + 40 = 540 ms, and a 200 ms interval gives 840 ms.
    return std::max(kSilenceFloorMs, static_cast<qint64>(4.0 * interval)) + exposures;
}

qint64 CameraDH::trigger_silence_limit_ms() const
{
    return kTriggerSilenceMs + static_cast<qint64>(2.0 * m_exposure_us / 1000.0);
}

// Runs at each timer tick and looks for a loss in two ways: a connection probe on the queue, and
// the time since the last frame or unanswered trigger, judged here without waiting for the queue.
void CameraDH::watch_link()
{
    if (!opened || !acquiring) {
        m_watch.stop();
        return;
    }
    // Whether the provider has noticed the device gone is asked on the
    // queue, behind any call a dead link holds: the silence below is
    // judged here meanwhile.
    if (!m_probe_pending) {
        // One probe at a time; otherwise each tick would add another job behind a call the link is
        // holding.
        m_probe_pending = true;
        const std::uint64_t generation = m_generation;
        post_device(
            [](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
                bool connected = true;
                DeviceReply r{sdk.is_connected(device.handle, &connected)};
                r.integer = connected ? 1 : 0;
                return r;
            },
            [this, generation](const DeviceReply &reply) {
                // Cleared before the generation is compared, since a stale reply must also let the
                // next probe go out.
                m_probe_pending = false;
                if (generation == m_generation && opened && reply.status == orv_sdk::Ok && reply.integer == 0)
                    drop_lost_camera(QStringLiteral("the device no longer answers"));
            });
    }
    const std::uint64_t records = m_counters.records();
    if (records != m_records_seen) {
        // Read while the camera is known to answer: a read of a silent
        // camera waits out the control channel's time-outs.
        if (!m_exposure_known) {
            const std::uint64_t generation = m_generation;
            m_exposure_known = true; // asked once per open
            post_device(
                [](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
                    return read_float<DeviceReply>(sdk, device, orv_sdk::FeatureExposureTime);
                },
                [this, generation](const DeviceReply &reply) {
                    if (generation != m_generation)
                        return;
                    // A failed read makes the exposure unknown again, so a later tick with new
                    // frames asks once more.
                    m_exposure_known = reply.status == orv_sdk::Ok;
                    if (m_exposure_known)
                        m_exposure_us = reply.real;
                });
        }
        m_records_seen = records;
        m_silence.restart();
    }
    // Done before the limits are judged, so a frame that came since the last tick still answers
    // its trigger.
    settle_trigger();
    if (m_trigger_mode_on) {
        // Waiting for triggers is no silence: back in free run it counts
        // from the switch, not from the last frame triggered.
        m_silence.restart();
        const qint64 limit = trigger_silence_limit_ms();
        if (m_trigger_unanswered && m_unanswered_since.elapsed() > limit)
            drop_lost_camera(QStringLiteral("a software trigger went unanswered for %1 ms").arg(limit));
        return;
    }
    const qint64 limit = frame_silence_limit_ms();
    if (m_silence.elapsed() > limit)
        drop_lost_camera(QStringLiteral("no frame for %1 ms").arg(limit));
}

// Returns true only if this call declared the loss. When the watch dropped the camera while a call
// was waiting, that call also ends with ErrorDeviceLost, but opened is already false and the loss
// is not announced twice.
bool CameraDH::lost_by(orv_sdk::Status status, const char *call)
{
    // The job has asked the provider already (checked()).
    if (status != orv_sdk::ErrorDeviceLost || !opened)
        return false;
    drop_lost_camera(QStringLiteral("%1 found the device gone").arg(QLatin1String(call)));
    return true;
}

// Puts the driver into the closed state without waiting, since a wait would hang behind the same
// dead call. The device is abandoned rather than closed, and its handle is cleared on the queue.
void CameraDH::drop_lost_camera(const QString &reason)
{
    qCDebug(orv_log_camera).noquote() << QStringLiteral("camera lost: %1: %2").arg(m_camera_name, reason);
    m_watch.stop();
    m_deliver = false;
    // Queued behind whatever call the dead link holds; the driver is a
    // closed one at once.
    post_device(
        [](orv_sdk::CameraSdk &sdk, DeviceSide &device) {
            const orv_sdk::Status status = device.handle ? sdk.abandon_device(device.handle) : orv_sdk::Ok;
            device.handle = nullptr;
            return DeviceReply{status};
        },
        [](const DeviceReply &) {});
    m_callback_registered = false;
    ++m_generation;
    // Ends event-loop waits in call_device(), one of which may be running this very function from
    // its loop.
    ++m_losses;
    opened = false;
    acquiring = false;
    m_lost = true;
    m_trigger_unanswered = false;
    // Emitted last, so that a slot sees a closed, lost camera and can ask for a new open.
    emit m_loss_notice.sig_camera_lost(m_camera_name, reason);
}

// The frame matrix is recognised by its address, so callers must pass the very matrix that
// sig_image delivered to get the locked copy.
void CameraDH::copy_to_image(cv::Mat &src, cv::Mat &dst)
{
    // The frame matrix is written by the callback: read it under its lock.
    if (&src == img)
        m_frames.copy_to(dst);
    else
        src.copyTo(dst);
}

void CameraDH::capture_callback(orv_sdk::FrameData *frame)
{
    if (!frame || !frame->user_param)
        return;
    static_cast<CameraDH *>(frame->user_param)->on_frame(*frame);
}

// Called from the SDK callback, so it keeps to the atomic m_deliver, the frame store, the counters
// and the signal, and leaves the driver's other state alone.
void CameraDH::on_frame(const orv_sdk::FrameData &frame)
{
    // Drops frames that still arrive after the camera was declared lost.
    if (!m_deliver.load(std::memory_order_relaxed))
        return;
    const bool complete = frame.status == orv_sdk::Ok;
    cv::Mat *written = complete ? m_frames.write(static_cast<const unsigned char *>(frame.image_buf),
                                                 frame.image_size, frame.width, frame.height)
                                : nullptr;
    // Incomplete and refused frames are recorded too, and before the signal, so a receiver finds
    // its frame already counted.
    m_counters.record(complete, frame.frame_id, written != nullptr);
    // The signal carries a pointer to the shared matrix, not a copy; the next frame may overwrite
    // it, so pixels are to be read through take_frame() or copy_to_image().
    if (written)
        emit sig_image(written);
}
