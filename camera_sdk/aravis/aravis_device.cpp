/*
 * Drives one Aravis camera on behalf of the SDK: feature ids become GenICam names, values are
 * converted both ways, and GLib errors become Status codes. The feature accessors first resolve a
 * name the camera implements, then call Aravis. Most errors pass through failure(), which also
 * marks the camera lost on a timeout. m_stream exists only while a capture callback is registered,
 * whereas m_acquiring follows the start and stop commands, so the two may happen in either order.
 */
#include "aravis/aravis_device.h"

#include "aravis/aravis_error.h"

#include <orv_log.h>

#include <QString>

#include <cmath>
#include <limits>

namespace orv_sdk {

namespace {

std::string what(const char *name, const char *action)
{
    return std::string(name) + " " + action;
}

} // namespace

// Takes over the caller's reference to the device, which the destructor drops. The signal handler
// holds a raw pointer to this object, so its id is kept for disconnecting.
AravisDevice::AravisDevice(ArvDevice *device, std::string interface_name, std::string device_id)
    : m_device(device), m_interface_name(std::move(interface_name)), m_device_id(std::move(device_id))
{
    m_control_lost_handler =
        g_signal_connect(m_device, "control-lost", G_CALLBACK(&AravisDevice::on_control_lost), this);
}

AravisDevice::~AravisDevice()
{
    // Disconnected first, so that a later signal cannot reach an object being destroyed. The
    // stream goes next, while the device it was opened on still exists.
    g_signal_handler_disconnect(m_device, m_control_lost_handler);
    m_stream.reset();
    // A lost camera is not sent the stop, since it can no longer be expected to answer. An error
    // here is only reported, as a destructor has no status to return.
    if (m_acquiring && !m_lost.load()) {
        GError *error = nullptr;
        arv_device_execute_command(m_device, "AcquisitionStop", &error);
        if (error)
            report_failure("AcquisitionStop at close", error);
    }
    g_object_unref(m_device);
}

// Runs on Aravis's heartbeat thread.
void AravisDevice::on_control_lost(ArvDevice *, gpointer self)
{
    // Only sets an atomic flag, because the other members belong to other threads' calls and are
    // not locked.
    static_cast<AravisDevice *>(self)->m_lost.store(true);
}

// Turns an Aravis error into a Status and treats a timeout as the loss of the camera. A read that
// times out therefore also makes the destructor skip AcquisitionStop.
Status AravisDevice::failure(const std::string &what, GError *error) const
{
    const Status status = report_failure(what.c_str(), error);
    if (status == ErrorTimeout)
        m_lost.store(true);
    return status;
}

// Gives the camera up without talking to it. The stream object stays until it is unregistered or
// the device is destroyed.
void AravisDevice::abandon()
{
    m_lost.store(true);
    if (m_stream)
        m_stream->end_delivery();
}

Status AravisDevice::stream_statistics(StreamStatistics &statistics) const
{
    // The figures belong to the stream, so there are none before a callback is registered or after
    // it is removed.
    if (!m_stream)
        return ErrorNotImplemented;
    statistics = m_stream->statistics();
    return Ok;
}

Status AravisDevice::prepare(const std::string &features)
{
    // With both checks on, Aravis reports an out-of-range value or a forbidden access as an error
    // instead of passing it on to the camera.
    arv_device_set_range_check_policy(m_device, ARV_RANGE_CHECK_POLICY_ENABLE);
    arv_device_set_access_check_policy(m_device, ARV_ACCESS_CHECK_POLICY_ENABLE);

    // In GenICam the selector decides which trigger TriggerMode and TriggerSource refer to, so it
    // is pointed at the frame trigger before either is used. It comes before the user's features,
    // which can still change it. A camera without a FrameStart entry keeps its selector.
    if (implements("TriggerSelector")) {
        GError *error = nullptr;
        if (arv_device_is_enumeration_entry_available(m_device, "TriggerSelector", "FrameStart", &error)) {
            const Status status = write_string("TriggerSelector", "FrameStart");
            if (status != Ok)
                return status;
        } else if (error) {
            return report_failure("TriggerSelector read", error);
        }
    }

    if (features.empty())
        return Ok;
    GError *error = nullptr;
    if (!arv_device_set_features_from_string(m_device, features.c_str(), &error))
        return failure(what("features", features.c_str()), error);
    return Ok;
}

// A failed query counts as "not implemented", after failure() has reported it and, on a timeout,
// marked the camera lost.
bool AravisDevice::implements(const char *name) const
{
    GError *error = nullptr;
    const bool implemented = arv_device_is_feature_implemented(m_device, name, &error);
    if (error) {
        failure(what(name, "query"), error);
        return false;
    }
    return implemented;
}

// The standard name wins over the alternative. The pointer comes from the feature table and must
// not be freed; null means the camera has neither.
const char *AravisDevice::implemented_name(const GenicamFeature &feature) const
{
    if (implements(feature.name))
        return feature.name;
    if (feature.alternative && implements(feature.alternative))
        return feature.alternative;
    return nullptr;
}

Status AravisDevice::read_string(const char *name, std::string &value)
{
    GError *error = nullptr;
    const char *text = arv_device_get_string_feature_value(m_device, name, &error);
    // A null text without an error is a failure too, and value keeps its old content in both
    // cases. On success the text is copied, as Aravis keeps ownership of it.
    if (error || !text)
        return failure(what(name, "read"), error);
    value = text;
    return Ok;
}

Status AravisDevice::write_string(const char *name, const std::string &value)
{
    GError *error = nullptr;
    arv_device_set_string_feature_value(m_device, name, value.c_str(), &error);
    if (error)
        return failure(what(name, "write"), error);
    return Ok;
}

Status AravisDevice::color_filter(std::int64_t &filter)
{
    std::string entry;
    // A camera that has the dedicated feature is asked directly; for others the layout is worked
    // out from the pixel format's name. The output is written only when the read succeeds.
    if (implements("PixelColorFilter")) {
        const Status status = read_string("PixelColorFilter", entry);
        if (status == Ok)
            filter = color_filter_of_filter_entry(entry);
        return status;
    }
    const Status status = read_string("PixelFormat", entry);
    if (status == Ok)
        filter = color_filter_of_pixel_format(entry);
    return status;
}

Status AravisDevice::is_implemented(FeatureId id, bool &implemented)
{
    implemented = false;
    const GenicamFeature *feature = genicam_feature(id);
    if (!feature)
        return Ok;
    // The feature may be present and still say "none", so its value decides rather than its name.
    // This agrees with get_enum, which answers ErrorNotImplemented for a grey camera.
    if (id == FeaturePixelColorFilter) {
        std::int64_t filter = ColorFilterNone;
        const Status status = color_filter(filter);
        implemented = status == Ok && filter != ColorFilterNone;
        return status;
    }
    implemented = implemented_name(*feature) != nullptr;
    return Ok;
}

// Checks the id, then the kind, and only then asks the camera, so asking for a feature as the
// wrong type costs no device access.
Status AravisDevice::implemented_name(FeatureId id, FeatureKind kind, const char *&name) const
{
    const GenicamFeature *feature = genicam_feature(id);
    if (!feature)
        return ErrorNotImplemented;
    if (feature->kind != kind)
        return ErrorInvalidParameter;
    name = implemented_name(*feature);
    return name ? Ok : ErrorNotImplemented;
}

Status AravisDevice::get_int(FeatureId id, std::int64_t &value)
{
    const char *name = nullptr;
    const Status named = implemented_name(id, FeatureKind::Integer, name);
    if (named != Ok)
        return named;
    GError *error = nullptr;
    const gint64 read = arv_device_get_integer_feature_value(m_device, name, &error);
    if (error)
        return failure(what(name, "read"), error);
    value = read;
    return Ok;
}

Status AravisDevice::get_float(FeatureId id, double &value)
{
    const char *name = nullptr;
    const Status named = implemented_name(id, FeatureKind::Float, name);
    if (named != Ok)
        return named;

    GError *error = nullptr;
    // The name found may be an integer node, as with raw gains, so the node's type picks the
    // accessor and an integer is widened to double.
    ArvGcNode *node = arv_device_get_feature(m_device, name);
    const double read = ARV_IS_GC_FLOAT(node)
        ? arv_device_get_float_feature_value(m_device, name, &error)
        : static_cast<double>(arv_device_get_integer_feature_value(m_device, name, &error));
    if (error)
        return failure(what(name, "read"), error);
    value = read;
    return Ok;
}

Status AravisDevice::set_float(FeatureId id, double value)
{
    const char *name = nullptr;
    const Status named = implemented_name(id, FeatureKind::Float, name);
    if (named != Ok)
        return named;
    // Must come before the range test below: comparisons with NaN are false, so NaN would pass it
    // and reach the integer cast.
    if (!std::isfinite(value))
        return ErrorInvalidParameter;

    GError *error = nullptr;
    ArvGcNode *node = arv_device_get_feature(m_device, name);
    if (ARV_IS_GC_FLOAT(node)) {
        arv_device_set_float_feature_value(m_device, name, value, &error);
    } else {
        // Raw gains are integers in the camera's own steps.
        const double rounded = std::round(value);
        // The bounds differ on purpose. The minimum, -2^63, is exact as a double, but the maximum,
        // 2^63 - 1, rounds up to 2^63, which no longer fits, hence >=. Casting a double outside
        // the range is undefined. An accepted 12.5 is written as 13, since std::round moves halves
        // away from zero.
        if (rounded < static_cast<double>(std::numeric_limits<gint64>::min())
            || rounded >= static_cast<double>(std::numeric_limits<gint64>::max()))
            return ErrorInvalidParameter;
        arv_device_set_integer_feature_value(m_device, name, static_cast<gint64>(rounded), &error);
    }
    if (error)
        return failure(what(name, "write"), error);
    return Ok;
}

Status AravisDevice::get_enum(FeatureId id, std::int64_t &value)
{
    const GenicamFeature *feature = genicam_feature(id);
    if (!feature)
        return ErrorNotImplemented;
    if (feature->kind != FeatureKind::Enumeration)
        return ErrorInvalidParameter;
    // Handled before the name lookup, because the layout may come from PixelFormat on a camera
    // that has no colour-filter feature.
    if (id == FeaturePixelColorFilter) {
        std::int64_t filter = ColorFilterNone;
        const Status status = color_filter(filter);
        if (status != Ok)
            return status;
        // Grey cameras have no colour-filter layout to report.
        if (filter == ColorFilterNone)
            return ErrorNotImplemented;
        value = filter;
        return Ok;
    }
    const char *name = implemented_name(*feature);
    if (!name)
        return ErrorNotImplemented;
    std::string entry;
    const Status status = read_string(name, entry);
    if (status != Ok)
        return status;
    if (id == FeatureTriggerSource) {
        value = trigger_source_value(entry);
        return Ok;
    }
    // Every enumeration not handled above is read as a trigger mode, and an entry that does not
    // translate is an error rather than a made-up value.
    if (!trigger_mode_value(entry, value)) {
        qCDebug(orv_log_camera).noquote() << QStringLiteral("aravis %1 unexpected: %2")
                                  .arg(QString::fromUtf8(name), QString::fromStdString(entry));
        return ErrorGeneric;
    }
    return Ok;
}

Status AravisDevice::set_enum(FeatureId id, std::int64_t value)
{
    const GenicamFeature *feature = genicam_feature(id);
    if (!feature)
        return ErrorNotImplemented;
    if (feature->kind != FeatureKind::Enumeration)
        return ErrorInvalidParameter;
    // The layout is a property of the sensor, so it can be read but not set.
    if (id == FeaturePixelColorFilter)
        return ErrorInvalidAccess;
    const char *name = implemented_name(*feature);
    if (!name)
        return ErrorNotImplemented;
    if (id == FeatureTriggerSource) {
        if (value == TriggerSourceSoftware)
            return write_string(name, "Software");
        if (value == TriggerSourceHardware)
            return set_hardware_trigger_source(name);
        return ErrorInvalidParameter;
    }
    // The value is translated before anything is written, so an unknown one leaves the camera
    // unchanged.
    std::string entry;
    if (!trigger_mode_entry(value, entry))
        return ErrorInvalidParameter;
    return write_string(name, entry);
}

// The SDK knows one hardware source; a camera has several lines. A line
// already chosen (by the installer, through ORV_ARAVIS_FEATURES) is kept,
// otherwise Line0, or the first line the camera offers.
Status AravisDevice::set_hardware_trigger_source(const char *name)
{
    std::string current;
    Status status = read_string(name, current);
    if (status != Ok)
        return status;
    if (trigger_source_value(current) == TriggerSourceHardware)
        return Ok;

    GError *error = nullptr;
    guint count = 0;
    // The call allocates only the array; the strings stay with the device. One g_free is therefore
    // enough, and it accepts null on the error path.
    const char **entries = arv_device_dup_available_enumeration_feature_values_as_strings(m_device, name, &count, &error);
    if (error) {
        g_free(entries);
        return failure(what(name, "entries"), error);
    }
    std::string line;
    for (guint i = 0; i < count; ++i) {
        // The first entry starting with "Line" is held as a fallback while the search for Line0
        // goes on. Software, Line2, Line0 gives Line0; Software, Line3, Line1 gives Line3.
        const std::string entry = entries[i];
        if (entry == "Line0") {
            line = entry;
            break;
        }
        if (line.empty() && entry.compare(0, 4, "Line") == 0)
            line = entry;
    }
    g_free(entries);
    if (line.empty()) {
        qCDebug(orv_log_camera).noquote() << QStringLiteral("aravis %1 has no line to trigger from").arg(QString::fromUtf8(name));
        return ErrorNotImplemented;
    }
    return write_string(name, line);
}

Status AravisDevice::send_command(FeatureId id)
{
    const char *name = nullptr;
    const Status named = implemented_name(id, FeatureKind::Command, name);
    if (named != Ok)
        return named;

    // No frame is handed on once a stop has been asked for.
    if (id == FeatureAcquisitionStop && m_stream)
        m_stream->set_delivering(false);
    GError *error = nullptr;
    arv_device_execute_command(m_device, name, &error);
    if (error) {
        // The command failed, so the camera's state is taken as unchanged: after a failed stop,
        // delivery resumes if it was acquiring.
        if (m_stream)
            m_stream->set_delivering(m_acquiring);
        return failure(what(name, "command"), error);
    }
    // The acquiring state changes only after the camera has accepted the command; commands other
    // than start and stop leave it alone.
    if (id == FeatureAcquisitionStart)
        set_acquiring(true);
    else if (id == FeatureAcquisitionStop)
        set_acquiring(false);
    return Ok;
}

void AravisDevice::set_acquiring(bool acquiring)
{
    // Remembered even without a stream, so that a callback registered during acquisition starts
    // out delivering.
    m_acquiring = acquiring;
    if (m_stream)
        m_stream->set_delivering(acquiring);
}

Status AravisDevice::register_capture_callback(void *user_param, CaptureCallback callback)
{
    if (!callback)
        return ErrorInvalidParameter;
    // One callback at a time: a second registration is refused until the first is removed.
    if (m_stream)
        return ErrorBusy;
    std::int64_t payload = 0;
    const Status status = get_int(FeaturePayloadSize, payload);
    if (status != Ok)
        return status;
    auto stream = std::make_unique<AravisStream>(user_param, callback);
    // Set before opening, so the stream has the right state from its first frame.
    stream->set_delivering(m_acquiring);
    const Status opened = stream->open(m_device, payload);
    // The stream is still local here, so a failed open destroys it and leaves m_stream empty for
    // another attempt.
    if (opened != Ok)
        return opened;
    m_stream = std::move(stream);
    report_unshown_pixel_format();
    return Ok;
}

// Otherwise the camera opens and streams, and not one frame is shown.
void AravisDevice::report_unshown_pixel_format()
{
    std::string entry;
    // Only writes a log line; registration succeeds whatever the format. Without a readable
    // PixelFormat there is nothing to judge, so it stays silent.
    if (!implements("PixelFormat") || read_string("PixelFormat", entry) != Ok || is_shown_pixel_format(entry))
        return;
    qCDebug(orv_log_camera).noquote() << QStringLiteral("aravis PixelFormat %1 is not shown: the panel shows %2")
                              .arg(QString::fromStdString(entry), QString::fromStdString(shown_pixel_formats()));
}

Status AravisDevice::unregister_capture_callback()
{
    // Destroys the stream but sends the camera no stop, and m_acquiring keeps its value. Calling
    // it with nothing registered is also Ok.
    m_stream.reset();
    return Ok;
}

} // namespace orv_sdk
