#pragma once
// The camera SDK layer: the operations the camera driver needs from a camera
// maker's SDK, behind one abstract provider so that the virtual camera, a test
// script or a real camera library can stand behind the same driver.
//
// Every operation returns a 32-bit status, 0 for success. Feature identifiers
// are 32-bit numbers; their kind (command, enumeration, float, integer) is
// given by the constants below.

#include "orv_camera_sdk_export.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orv_sdk {

using Status = std::int32_t;
using DeviceHandle = void *;
using FeatureId = std::int32_t;

// Statuses other than Ok are ours; the driver only compares against Ok.
enum StatusCode : Status {
    Ok = 0,
    ErrorGeneric = -1,
    ErrorNotInitialised = -2,
    ErrorNotFound = -3,
    ErrorInvalidHandle = -4,
    ErrorNotImplemented = -5,
    ErrorInvalidParameter = -6,
    ErrorInvalidAccess = -7,
    ErrorTimeout = -8,
    ErrorBusy = -9,
    // The device stopped answering: its control channel is gone.
    ErrorDeviceLost = -10,
};

// Feature identifiers.
enum Feature : FeatureId {
    FeatureAcquisitionStart = 0x70000bb9, // command
    FeatureAcquisitionStop = 0x70000bba,  // command
    FeatureTriggerSoftware = 0x70000bbe,  // command
    FeatureTriggerMode = 0x30000bbd,      // enumeration: 0 off, 1 on
    FeatureTriggerSource = 0x30000bc5,    // enumeration: 0 software, 1 hardware
    FeatureExposureTime = 0x20000bc1,     // float, microseconds
    FeatureGain = 0x20001393,             // float, dB
    FeaturePixelColorFilter = 0x300003f5, // enumeration, see ColorFilter; colour sensors only
    FeatureWidth = 0x100003ee,            // integer, pixels
    FeatureHeight = 0x100003ef,           // integer, pixels
    FeaturePayloadSize = 0x100007d0,      // integer, bytes of one raw frame
};

enum TriggerModeValue : std::int64_t { TriggerModeOff = 0, TriggerModeOn = 1 };
enum TriggerSourceValue : std::int64_t { TriggerSourceSoftware = 0, TriggerSourceHardware = 1 };

// Colour-filter layout of a raw frame, named by its first two pixels of the
// first row and the first pixel of the second row.
enum ColorFilter : std::int64_t {
    ColorFilterNone = 0,
    ColorFilterBayerRG = 1,
    ColorFilterBayerGB = 2,
    ColorFilterBayerGR = 3,
    ColorFilterBayerBG = 4,
};

// One record per listed device, 672 bytes, NUL-terminated texts.
struct DeviceInfo {
    char vendor_name[64];
    char model_name[64];
    char serial_number[64];
    char display_name[128];
    char device_id[64];
    char user_id[64];
    std::int32_t access_status;
    std::int32_t device_class;
    // A network camera's IPv4 address, dotted decimal; empty for others.
    char ip_address[16];
    char reserved[200];
};
static_assert(sizeof(DeviceInfo) == 672, "device information record is 672 bytes");

// Names the device to open: content is matched against the listed devices
// according to open_mode.
enum OpenMode : std::int32_t {
    OpenBySerialNumber = 0,
    OpenByIp = 1,
    OpenByMac = 2,
    OpenByIndex = 3, // content is the 1-based list position
    OpenByUserId = 4,
};
enum OpenAccess : std::int32_t {
    AccessReadOnly = 2,
    AccessControl = 3,
    AccessExclusive = 4,
};
struct OpenParam {
    const char *content;
    std::int32_t open_mode;
    std::int32_t access;
};

// Handed to the capture callback once per acquired frame, on the provider's
// own thread. The image buffer belongs to the provider and is valid only
// during the call.
struct FrameData {
    void *user_param;
    std::int32_t status; // 0 for a complete frame
    const void *image_buf;
    std::int32_t image_size; // bytes in image_buf
    std::int32_t width;
    std::int32_t height;
    std::int32_t pixel_format; // PixelFormat
    std::uint64_t frame_id;
    std::uint64_t timestamp_us;
};
enum PixelFormat : std::int32_t { PixelMono8 = 0, PixelBayer8 = 1 };

using CaptureCallback = void (*)(FrameData *frame);

// What a device's stream has seen since it was opened, as far as the
// provider knows it. Frames are buffers; packets are the transport's, where
// it has them (GigE Vision): `resent_packets` arrived after a resend request,
// `missing_packets` never arrived.
struct StreamStatistics {
    std::uint64_t completed_frames = 0;
    std::uint64_t failed_frames = 0;
    std::uint64_t underruns = 0; // frames lost for want of a free buffer
    std::uint64_t resend_requests = 0;
    std::uint64_t resent_packets = 0;
    std::uint64_t missing_packets = 0;
};

// A camera SDK. Calls come from one thread (the GUI thread) except the
// capture callback, which the provider calls on a thread of its own.
// After unregister_capture_callback returns, no callback is running or will
// run for that device.
class ORV_CAMERA_SDK_EXPORT CameraSdk {
public:
    virtual ~CameraSdk();

    virtual Status init_lib() = 0;  // GXInitLib
    virtual Status close_lib() = 0; // library close
    virtual Status update_device_list(std::uint32_t *device_count, std::uint32_t timeout_ms) = 0;
    // Fills one record per listed device; *buffer_size is the size of
    // infos in bytes and becomes the size used.
    virtual Status get_all_device_info(DeviceInfo *infos, std::size_t *buffer_size) = 0;
    virtual Status open_device(const OpenParam *param, DeviceHandle *handle) = 0;
    virtual Status close_device(DeviceHandle handle) = 0;
    virtual Status is_implemented(DeviceHandle handle, FeatureId feature, bool *implemented) = 0;
    virtual Status get_int(DeviceHandle handle, FeatureId feature, std::int64_t *value) = 0;
    virtual Status set_float(DeviceHandle handle, FeatureId feature, double value) = 0;
    // Reads a float back; a provider that cannot answers ErrorNotImplemented.
    virtual Status get_float(DeviceHandle handle, FeatureId feature, double *value);
    virtual Status get_enum(DeviceHandle handle, FeatureId feature, std::int64_t *value) = 0;
    virtual Status set_enum(DeviceHandle handle, FeatureId feature, std::int64_t value) = 0;
    virtual Status send_command(DeviceHandle handle, FeatureId feature) = 0;
    virtual Status register_capture_callback(DeviceHandle handle, void *user_param,
                                             CaptureCallback callback) = 0; // GXRegisterCaptureCallback
    virtual Status unregister_capture_callback(DeviceHandle handle) = 0;

    // Whether the open device still answers. A provider that cannot tell
    // answers ErrorNotImplemented; one that knows it is gone, Ok with false.
    // Cheap: it reports what the provider has noticed and sends nothing.
    virtual Status is_connected(DeviceHandle handle, bool *connected);
    // Closes a device taken for lost without sending it anything more. When
    // it returns no callback is running or will run, as after
    // unregister_capture_callback; the rest of letting go (which may wait
    // out a dead link's time-outs) may go on in the background. By default
    // unregister_capture_callback and close_device.
    virtual Status abandon_device(DeviceHandle handle);
    // The stream's own counts; ErrorNotImplemented where the provider keeps none.
    virtual Status get_stream_statistics(DeviceHandle handle, StreamStatistics *statistics);
};

// The provider that a driver created now gets. Unless replaced, the one
// chosen by the environment (see provider_config.h) is made on first use.
ORV_CAMERA_SDK_EXPORT std::shared_ptr<CameraSdk> default_sdk();
// Replaces the process default (tests, hosts with a camera of their own);
// nullptr returns to the configured provider. Drivers already created keep
// the provider they were made with.
ORV_CAMERA_SDK_EXPORT void set_default_sdk(std::shared_ptr<CameraSdk> sdk);

} // namespace orv_sdk
