#pragma once
// One open GenICam device: the SDK's feature operations on its GenICam
// features, and its image stream. Every call comes from the thread that
// opened it; only the stream's delivery runs elsewhere.

#include <arv.h>

#include "camera_sdk.h"
#include "aravis/aravis_feature_map.h"
#include "aravis/aravis_stream.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace orv_sdk {

class AravisDevice
{
public:
    // Takes the reference to `device`. `interface_name` and `device_id`
    // name it in the provider's device list.
    AravisDevice(ArvDevice *device, std::string interface_name, std::string device_id);
    // Ends delivery first, then stops an acquisition this object started,
    // unless the device is lost: then nothing more is sent to it.
    ~AravisDevice();
    AravisDevice(const AravisDevice &) = delete;
    AravisDevice &operator=(const AravisDevice &) = delete;

    // Checks values against the camera's ranges and access modes, makes the
    // trigger features act on each frame (TriggerSelector FrameStart, where
    // the camera has it), then applies `features` ("Name=Value ...", may be
    // empty). A failure is logged and returned; the device is then unusable.
    Status prepare(const std::string &features);

    const std::string &interface_name() const { return m_interface_name; }
    const std::string &device_id() const { return m_device_id; }

    // The SDK's feature operations. A feature the camera lacks answers
    // ErrorNotImplemented, a value the camera refuses a non-zero status;
    // identifiers of the wrong kind answer ErrorInvalidParameter.
    Status is_implemented(FeatureId feature, bool &implemented);
    Status get_int(FeatureId feature, std::int64_t &value);
    Status set_float(FeatureId feature, double value);
    Status get_float(FeatureId feature, double &value);
    Status get_enum(FeatureId feature, std::int64_t &value);
    Status set_enum(FeatureId feature, std::int64_t value);
    Status send_command(FeatureId feature);

    // False once Aravis has reported the control channel lost (its
    // heartbeat went unanswered) or a command found the device gone.
    bool connected() const { return !m_lost.load(); }
    // Taken for lost by the caller: delivery ends now, and nothing more is
    // sent to the device.
    void abandon();
    Status stream_statistics(StreamStatistics &statistics) const;

    Status register_capture_callback(void *user_param, CaptureCallback callback);
    // Returns once no callback is running; Ok when none was registered.
    Status unregister_capture_callback();

private:
    // The first of the feature's names the camera implements, or null.
    const char *implemented_name(const GenicamFeature &feature) const;
    // The camera's name of a feature of that kind: ErrorNotImplemented for
    // one it lacks, ErrorInvalidParameter for an identifier of another kind.
    Status implemented_name(FeatureId id, FeatureKind kind, const char *&name) const;
    bool implements(const char *name) const;
    // The ColorFilter of the frames: PixelColorFilter where the camera has
    // it, otherwise the layout that PixelFormat names.
    Status color_filter(std::int64_t &filter);
    Status read_string(const char *name, std::string &value);
    void report_unshown_pixel_format();
    Status write_string(const char *name, const std::string &value);
    Status set_hardware_trigger_source(const char *name);
    void set_acquiring(bool acquiring);
    static void on_control_lost(ArvDevice *device, gpointer self);
    // A failed call's status; a time-out of the control channel also marks
    // the device lost.
    Status failure(const std::string &what, GError *error) const;

    ArvDevice *m_device;
    const std::string m_interface_name;
    const std::string m_device_id;
    bool m_acquiring = false;
    mutable std::atomic<bool> m_lost{false};
    gulong m_control_lost_handler = 0;
    std::unique_ptr<AravisStream> m_stream;
};

} // namespace orv_sdk
