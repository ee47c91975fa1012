#include "qcamerainterface.h"

#include "device_choice.h"
#include "sdk_library_users.h"

#include <orv_log.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::uint32_t kListTimeoutMs = 1000;
// Larger sensors than this are taken for a failed geometry read.
constexpr std::int64_t kMaxSide = 65535;
constexpr qint64 kSilenceFloorMs = 500;
constexpr qint64 kSilenceBeforeRateMs = 1500;
constexpr qint64 kTriggerSilenceMs = 1000;

} // namespace

CameraDH::CameraDH()
    : QObject(nullptr)
    , m_sdk(orv_sdk::default_sdk())
{
    opened = false;
    // A failed library start leaves the driver inert instead of ending the
    // host: every operation below then returns without touching the SDK.
    if (m_sdk && orv::acquire_sdk_library(*m_sdk) == orv_sdk::Ok) {
        m_lib_ok = true;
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
    if (opened)
        qCDebug(orv_log_camera).noquote() << QStringLiteral("close camera");
    // A re-open that failed may have left an earlier registration behind.
    if (opened || m_callback_registered)
        close();
    if (m_lib_ok && orv::release_sdk_library(*m_sdk) != orv_sdk::Ok)
        qCDebug(orv_log_camera).noquote() << QStringLiteral("GXCloseLib fail");
}

int CameraDH::get_device_count()
{
    if (!m_lib_ok)
        return 0;
    std::uint32_t count = 0;
    m_sdk->update_device_list(&count, kListTimeoutMs);
    return static_cast<int>(count);
}

void CameraDH::open(std::string ip, int mode)
{
    Q_UNUSED(mode);
    if (!m_lib_ok)
        return;
    std::uint32_t count = 0;
    orv_sdk::Status status = m_sdk->update_device_list(&count, kListTimeoutMs);
    std::vector<orv_sdk::DeviceInfo> infos;
    if (status == orv_sdk::Ok && count > 0) {
        infos.resize(count);
        std::size_t size = count * sizeof(orv_sdk::DeviceInfo);
        status = m_sdk->get_all_device_info(infos.data(), &size);
    }
    if (status != orv_sdk::Ok || count == 0)
        return;
    // The camera at the saved address, else the record "1": the first listed.
    const int at_address = orv::listed_at_address(infos, ip);
    const orv_sdk::DeviceInfo &chosen = infos[at_address < 0 ? 0 : static_cast<std::size_t>(at_address)];
    m_camera_name = QStringLiteral("%1 %2 (%3)")
                        .arg(QString::fromUtf8(chosen.vendor_name), QString::fromUtf8(chosen.model_name),
                             QString::fromUtf8(chosen.serial_number))
                        .simplified();
    m_lost = false;
    m_exposure_known = false;
    m_gain_known = false;
    m_trigger_mode_on = false;
    m_counters.reset();
    m_trigger_unanswered = false;
    m_since_trigger.invalidate();

    static const char kFirst[] = "1";
    const orv_sdk::OpenParam param = at_address < 0
        ? orv_sdk::OpenParam{kFirst, orv_sdk::OpenByIndex, orv_sdk::AccessExclusive}
        : orv_sdk::OpenParam{chosen.ip_address, orv_sdk::OpenByIp, orv_sdk::AccessExclusive};
    qCDebug(orv_log_camera).noquote() << QString::fromLatin1(param.content);
    if (m_sdk->open_device(&param, &dev_handle) != orv_sdk::Ok) {
        opened = false;
        qCDebug(orv_log_camera).noquote() << QStringLiteral("camera open fail");
        return;
    }
    opened = true;
    qCDebug(orv_log_camera).noquote() << QStringLiteral("camera open");
    init();
    if (m_sdk->register_capture_callback(dev_handle, this, &CameraDH::capture_callback)
        == orv_sdk::Ok) {
        m_callback_registered = true;
        opened = true;
        qCDebug(orv_log_camera).noquote() << QStringLiteral("GXRegisterCaptureCallback ok");
    }
}

bool CameraDH::init()
{
    if (!m_lib_ok)
        return false;
    bool colour = false;
    m_sdk->is_implemented(dev_handle, orv_sdk::FeaturePixelColorFilter, &colour);
    std::int64_t filter = color_filter;
    std::int64_t w = width;
    std::int64_t h = height;
    std::int64_t payload = payload_size;
    m_sdk->get_enum(dev_handle, orv_sdk::FeaturePixelColorFilter, &filter);
    m_sdk->get_int(dev_handle, orv_sdk::FeatureWidth, &w);
    m_sdk->get_int(dev_handle, orv_sdk::FeatureHeight, &h);
    if (colour)
        m_sdk->get_int(dev_handle, orv_sdk::FeaturePayloadSize, &payload);

    // A matrix is only made for a geometry that cv::Mat can hold; a colour
    // frame needs one raw byte per pixel in the staging buffer.
    const bool geometry_ok = w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide
        && (!colour || (payload >= w * h && payload <= 4 * w * h));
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
    raw_buf = m_frames.staging();
    if (colour) {
        payload_size = payload;
        qCDebug(orv_log_camera).noquote() << QStringLiteral("color");
    } else {
        qCDebug(orv_log_camera).noquote() << QStringLiteral("gray,%1,%2").arg(width).arg(height);
    }
    return img != nullptr;
}

void CameraDH::start()
{
    if (!m_lib_ok)
        return;
    const orv_sdk::Status status = m_sdk->send_command(dev_handle, orv_sdk::FeatureAcquisitionStart);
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
    m_watch.stop();
    if (m_sdk->send_command(dev_handle, orv_sdk::FeatureAcquisitionStop) == orv_sdk::Ok) {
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
    m_sdk->send_command(dev_handle, orv_sdk::FeatureAcquisitionStop);
    m_sdk->unregister_capture_callback(dev_handle);
    m_sdk->close_device(dev_handle);
    m_callback_registered = false;
    dev_handle = nullptr;
    opened = false;
    acquiring = false;
}

bool CameraDH::is_open()
{
    return opened;
}

void CameraDH::set_trigger_mode_on(bool on)
{
    if (!m_lib_ok)
        return;
    const std::int64_t value = on ? orv_sdk::TriggerModeOn : orv_sdk::TriggerModeOff;
    if (m_sdk->set_enum(dev_handle, orv_sdk::FeatureTriggerMode, value) == orv_sdk::Ok) {
        qCDebug(orv_log_camera).noquote() << (on ? tr("GX_TRIGGER_MODE_ON") : tr("GX_TRIGGER_MODE_OFF"));
        trigger_on = on;
        m_trigger_mode_on = on;
        m_trigger_unanswered = false;
    } else {
        qCDebug(orv_log_camera).noquote() << tr("set_trigger_mode fail ");
    }
}

void CameraDH::set_trigger_mode(eCamTriggerMode mode)
{
    if (!m_lib_ok)
        return;
    switch (mode) {
    case trig_free:
        if (m_sdk->set_enum(dev_handle, orv_sdk::FeatureTriggerMode, orv_sdk::TriggerModeOff)
            == orv_sdk::Ok) {
            qCDebug(orv_log_camera).noquote() << tr("trig_free ok");
            m_trigger_mode_on = false;
        }
        break;
    case trig_software:
        if (m_sdk->set_enum(dev_handle, orv_sdk::FeatureTriggerSource,
                            orv_sdk::TriggerSourceSoftware)
            == orv_sdk::Ok) {
            qCDebug(orv_log_camera).noquote() << tr("trig_software ok");
            m_trigger_source = trig_software;
        }
        break;
    case trig_hardware:
        if (m_sdk->set_enum(dev_handle, orv_sdk::FeatureTriggerSource,
                            orv_sdk::TriggerSourceHardware)
            == orv_sdk::Ok) {
            qCDebug(orv_log_camera).noquote() << tr("trig_hardware ok");
            m_trigger_source = trig_hardware;
        }
        break;
    }
}

void CameraDH::set_camera_para(QCameraControl_Type type, double value)
{
    if (!m_lib_ok || static_cast<unsigned>(type) > Type_QC_Gain)
        return;
    switch (type) {
    case Type_QC_Freerun:
        if (m_sdk->set_enum(dev_handle, orv_sdk::FeatureTriggerMode, orv_sdk::TriggerModeOff)
            == orv_sdk::Ok) {
            qCDebug(orv_log_camera).noquote() << tr("Type_QC_Freerun ok");
            m_trigger_mode_on = false;
        }
        break;
    case Type_QC_TriggerSource: {
        // Truncation of a value outside the 32-bit range is undefined: such
        // a source is refused rather than sent as garbage.
        const double truncated = std::trunc(value);
        if (!(truncated >= std::numeric_limits<std::int32_t>::min()
              && truncated <= std::numeric_limits<std::int32_t>::max()))
            break;
        const std::int64_t source = static_cast<std::int32_t>(truncated);
        if (m_sdk->set_enum(dev_handle, orv_sdk::FeatureTriggerSource, source) == orv_sdk::Ok) {
            qCDebug(orv_log_camera).noquote() << tr("TRIGGER_SOURCE ok");
            if (source == orv_sdk::TriggerSourceSoftware || source == orv_sdk::TriggerSourceHardware)
                m_trigger_source = source == orv_sdk::TriggerSourceSoftware ? trig_software : trig_hardware;
        }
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

bool CameraDH::set_exp_time(double value)
{
    if (!m_lib_ok)
        return false;
    const orv_sdk::Status status = m_sdk->set_float(dev_handle, orv_sdk::FeatureExposureTime, value);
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
    const orv_sdk::Status status = m_sdk->set_float(dev_handle, orv_sdk::FeatureGain, value);
    if (status == orv_sdk::Ok) {
        qCDebug(orv_log_camera).noquote() << tr("GX_FLOAT_GAIN ok");
        m_gain_db = value;
        m_gain_known = true;
    } else {
        lost_by(status, "gain");
    }
    return status == orv_sdk::Ok;
}

bool CameraDH::get_gain(double &value)
{
    if (!m_lib_ok || m_sdk->get_float(dev_handle, orv_sdk::FeatureGain, &value) != orv_sdk::Ok)
        return false;
    m_gain_db = value;
    m_gain_known = true;
    return true;
}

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
    if (!m_lib_ok || m_sdk->get_float(dev_handle, orv_sdk::FeatureExposureTime, &value) != orv_sdk::Ok)
        return false;
    m_exposure_us = value;
    m_exposure_known = true;
    return true;
}

void CameraDH::send_software_trigger_once()
{
    if (!m_lib_ok)
        return;
    std::int64_t source = 0;
    const orv_sdk::Status read = m_sdk->get_enum(dev_handle, orv_sdk::FeatureTriggerSource, &source);
    if (read != orv_sdk::Ok) {
        lost_by(read, "trigger source read");
        return;
    }
    if (!acquiring)
        start();
    if (source != orv_sdk::TriggerSourceSoftware)
        return;
    // Counted before the trigger goes out: its frame may come at once.
    const std::uint64_t records = m_counters.records();
    const orv_sdk::Status status = m_sdk->send_command(dev_handle, orv_sdk::FeatureTriggerSoftware);
    if (status == orv_sdk::Ok) {
        qCDebug(orv_log_camera).noquote() << tr("GX_COMMAND_TRIGGER_SOFTWARE once");
        note_trigger(records);
    } else {
        qCDebug(orv_log_camera).noquote() << tr("GX_COMMAND_TRIGGER_SOFTWARE fail");
        lost_by(status, "software trigger");
    }
}

void CameraDH::note_trigger(std::uint64_t records_before)
{
    m_since_trigger.start();
    // A trigger in free run expects no frame of its own.
    if (!m_trigger_unanswered && m_trigger_mode_on) {
        m_trigger_unanswered = true;
        m_records_at_trigger = records_before;
    }
}

long CameraDH::grab_image(cv::Mat &frame, int n)
{
    // The triggered frame arrives through sig_image like any other.
    Q_UNUSED(frame);
    Q_UNUSED(n);
    if (!m_lib_ok)
        return -1;
    std::int64_t source = 0;
    if (m_sdk->get_enum(dev_handle, orv_sdk::FeatureTriggerSource, &source) != orv_sdk::Ok)
        return -1;
    if (!acquiring)
        start();
    if (source != orv_sdk::TriggerSourceSoftware)
        return 0;
    const std::uint64_t records = m_counters.records();
    if (m_sdk->send_command(dev_handle, orv_sdk::FeatureTriggerSoftware) == orv_sdk::Ok) {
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
    orv_sdk::StreamStatistics statistics;
    if (m_lib_ok && opened)
        m_sdk->get_stream_statistics(dev_handle, &statistics);
    return statistics;
}

qint64 CameraDH::ms_since_trigger(bool *answered) const
{
    if (answered)
        *answered = !m_trigger_unanswered;
    return m_since_trigger.isValid() ? m_since_trigger.elapsed() : -1;
}

qint64 CameraDH::frame_silence_limit_ms() const
{
    const qint64 exposures = static_cast<qint64>(2.0 * m_exposure_us / 1000.0);
    const double interval = m_counters.counts().mean_interval_ms;
    if (!(interval > 0.0))
        return kSilenceBeforeRateMs + exposures;
    return std::max(kSilenceFloorMs, static_cast<qint64>(4.0 * interval)) + exposures;
}

qint64 CameraDH::trigger_silence_limit_ms() const
{
    return kTriggerSilenceMs + static_cast<qint64>(2.0 * m_exposure_us / 1000.0);
}

void CameraDH::watch_link()
{
    if (!opened || !acquiring) {
        m_watch.stop();
        return;
    }
    bool connected = true;
    if (m_sdk->is_connected(dev_handle, &connected) == orv_sdk::Ok && !connected) {
        drop_lost_camera(QStringLiteral("the device no longer answers"));
        return;
    }
    const std::uint64_t records = m_counters.records();
    if (records != m_records_seen) {
        // Read while the camera is known to answer: a read of a silent
        // camera waits out the control channel's time-outs.
        if (!m_exposure_known)
            m_exposure_known = get_exp_time(m_exposure_us);
        m_records_seen = records;
        m_silence.restart();
    }
    if (m_trigger_unanswered && records != m_records_at_trigger)
        m_trigger_unanswered = false;
    if (m_trigger_mode_on) {
        // Waiting for triggers is no silence: back in free run it counts
        // from the switch, not from the last frame triggered.
        m_silence.restart();
        const qint64 limit = trigger_silence_limit_ms();
        if (m_trigger_unanswered && m_since_trigger.elapsed() > limit)
            drop_lost_camera(QStringLiteral("a software trigger went unanswered for %1 ms").arg(limit));
        return;
    }
    const qint64 limit = frame_silence_limit_ms();
    if (m_silence.elapsed() > limit)
        drop_lost_camera(QStringLiteral("no frame for %1 ms").arg(limit));
}

bool CameraDH::lost_by(orv_sdk::Status status, const char *call)
{
    if (status == orv_sdk::Ok || !opened)
        return false;
    // A failed call may be how the provider found out.
    bool connected = true;
    if (status != orv_sdk::ErrorDeviceLost
        && !(m_sdk->is_connected(dev_handle, &connected) == orv_sdk::Ok && !connected))
        return false;
    drop_lost_camera(QStringLiteral("%1 found the device gone").arg(QLatin1String(call)));
    return true;
}

void CameraDH::drop_lost_camera(const QString &reason)
{
    qCDebug(orv_log_camera).noquote() << QStringLiteral("camera lost: %1: %2").arg(m_camera_name, reason);
    m_watch.stop();
    m_sdk->abandon_device(dev_handle);
    m_callback_registered = false;
    dev_handle = nullptr;
    opened = false;
    acquiring = false;
    m_lost = true;
    m_trigger_unanswered = false;
    emit m_loss_notice.sig_camera_lost(m_camera_name, reason);
}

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

void CameraDH::on_frame(const orv_sdk::FrameData &frame)
{
    const bool complete = frame.status == orv_sdk::Ok;
    cv::Mat *written = complete ? m_frames.write(static_cast<const unsigned char *>(frame.image_buf),
                                                 frame.image_size, frame.width, frame.height)
                                : nullptr;
    m_counters.record(complete, frame.frame_id, written != nullptr);
    if (written)
        emit sig_image(written);
}
