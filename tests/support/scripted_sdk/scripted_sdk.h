#pragma once
// A camera SDK for tests: records every call with its arguments, answers with
// scripted statuses and feature values, and delivers frames to the
// registered capture callback, from a thread of its own or synchronously.
//
// Calls are recorded as texts such as
//   "set_enum(dev,0x30000bbd,1)"  "set_float(dev,0x20000bc1,1.5)"
//   "open_device(1,3,4)"          "update_device_list(1000)"
// where the handle reads "dev" for the one this provider hands out, "null"
// for nullptr and "other" for anything else. Feature identifiers are written
// as 0x%08x, floats in their shortest exact form.
//
// Unless scripted otherwise every call succeeds, one grey 1292 x 964 camera
// is listed, enumerations and floats that are written are read back, every
// feature except the colour filter is implemented, and reads of a feature
// without a value (set_int, set_enum_value, configure_*) answer
// ErrorNotImplemented. Trigger mode and source start at 0.
//
// Thread-safe: scripting and inspection may happen while frames are
// delivered.

#include "camera_sdk.h"

#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace orv_sdk {

enum class ScriptedOp {
    InitLib,
    CloseLib,
    UpdateDeviceList,
    GetAllDeviceInfo,
    OpenDevice,
    CloseDevice,
    IsImplemented,
    GetInt,
    SetFloat,
    GetEnum,
    SetEnum,
    SendCommand,
    RegisterCaptureCallback,
    UnregisterCaptureCallback,
    GetFloat,
};

// A frame to deliver. image_size < 0 means the size of `bytes`; a
// non-negative image_size is passed as it stands, whatever `bytes` holds
// (the callback must then not read past `bytes`). null_buffer passes a null
// image buffer.
struct ScriptedFrame {
    Status status = Ok;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> bytes;
    std::int32_t image_size = -1;
    std::int32_t pixel_format = PixelMono8;
    bool null_buffer = false;

    // A complete frame of width x height bytes, every byte `value`.
    static ScriptedFrame filled(std::int32_t width, std::int32_t height, std::uint8_t value,
                                std::int32_t pixel_format = PixelMono8);
};

class ScriptedSdk : public CameraSdk
{
public:
    ScriptedSdk();
    ~ScriptedSdk() override;
    ScriptedSdk(const ScriptedSdk &) = delete;
    ScriptedSdk &operator=(const ScriptedSdk &) = delete;

    // --- scripting ---------------------------------------------------------
    // Every later call of `op` answers `status`.
    void set_status(ScriptedOp op, Status status);
    // Every later call of `op` on `feature` answers `status` (feature
    // operations only); overrides set_status for that feature.
    void set_feature_status(ScriptedOp op, FeatureId feature, Status status);
    // The nth call (1-based, counted from construction) of `op` answers
    // `status`; overrides the two above for that call only.
    void set_status_at(ScriptedOp op, int nth, Status status);
    void set_device_count(std::uint32_t count);
    // The listed devices' network addresses, in list order (none: empty).
    void set_device_addresses(const QStringList &addresses);
    void set_int(FeatureId feature, std::int64_t value);
    void set_enum_value(FeatureId feature, std::int64_t value);
    void set_implemented(FeatureId feature, bool implemented);
    // Geometry and colour-filter answers of a grey or a colour sensor.
    void configure_grey(std::int64_t width, std::int64_t height);
    void configure_colour(std::int64_t width, std::int64_t height, std::int64_t color_filter);

    // --- inspection --------------------------------------------------------
    QStringList calls() const;
    // Recorded calls of one operation, in order.
    QStringList calls_of(ScriptedOp op) const;
    void clear_calls();
    int call_count(ScriptedOp op) const;
    bool has_callback() const;
    void *user_param() const;
    double float_value(FeatureId feature) const; // last written, NaN if none
    std::int64_t enum_value(FeatureId feature) const; // last written or scripted, -1 if none
    DeviceHandle handle() const; // the handle open_device hands out

    // --- frames ------------------------------------------------------------
    // Calls the registered callback once with `frame`, on the calling
    // thread. False when no callback is registered.
    bool deliver_now(const ScriptedFrame &frame);
    // Calls the registered callback with `record` as it stands except the
    // user parameter, which is the registered one (fuzzing).
    bool deliver_record(FrameData record);
    // Queues frames for the delivery thread and returns at once.
    void deliver_async(std::vector<ScriptedFrame> frames);
    // Waits until the queue is empty and no delivery is running; false on
    // time-out.
    bool wait_delivered(int timeout_ms = 5000);
    // Frames handed to the callback so far (either way).
    std::uint64_t delivered_count() const;

    // --- CameraSdk -----------------------------------------------------------
    Status init_lib() override;
    Status close_lib() override;
    Status update_device_list(std::uint32_t *device_count, std::uint32_t timeout_ms) override;
    Status get_all_device_info(DeviceInfo *infos, std::size_t *buffer_size) override;
    Status open_device(const OpenParam *param, DeviceHandle *handle) override;
    Status close_device(DeviceHandle handle) override;
    Status is_implemented(DeviceHandle handle, FeatureId feature, bool *implemented) override;
    Status get_int(DeviceHandle handle, FeatureId feature, std::int64_t *value) override;
    Status set_float(DeviceHandle handle, FeatureId feature, double value) override;
    Status get_float(DeviceHandle handle, FeatureId feature, double *value) override;
    Status get_enum(DeviceHandle handle, FeatureId feature, std::int64_t *value) override;
    Status set_enum(DeviceHandle handle, FeatureId feature, std::int64_t value) override;
    Status send_command(DeviceHandle handle, FeatureId feature) override;
    Status register_capture_callback(DeviceHandle handle, void *user_param,
                                     CaptureCallback callback) override;
    Status unregister_capture_callback(DeviceHandle handle) override;

private:
    // Records the call and returns the scripted status. Caller holds m_mutex.
    Status record(ScriptedOp op, const QString &text, FeatureId feature = 0, bool has_feature = false);
    QString handle_text(DeviceHandle handle) const;
    // A get of a value written or scripted before: ErrorNotImplemented for
    // one that never was.
    template <typename Value>
    Status read_back(ScriptedOp op, const char *name, DeviceHandle handle, FeatureId feature,
                     const std::map<FeatureId, Value> &values, Value *value);
    bool call_callback(FrameData &record);
    void delivery_loop();

    mutable std::mutex m_mutex;
    std::vector<std::pair<ScriptedOp, QString>> m_calls;
    std::map<ScriptedOp, int> m_counts;
    std::map<ScriptedOp, Status> m_status;
    std::map<std::pair<ScriptedOp, FeatureId>, Status> m_feature_status;
    std::map<std::pair<ScriptedOp, int>, Status> m_status_at;
    std::uint32_t m_device_count = 1;
    QStringList m_device_addresses;
    std::map<FeatureId, std::int64_t> m_ints;
    std::map<FeatureId, std::int64_t> m_enums;
    std::map<FeatureId, double> m_floats;
    std::map<FeatureId, bool> m_implemented;
    int m_handle_token = 0;

    // Held while the callback runs, so unregistration waits for it.
    mutable std::mutex m_callback_mutex;
    CaptureCallback m_callback = nullptr;
    void *m_user_param = nullptr;
    std::atomic<std::uint64_t> m_delivered{0};

    std::mutex m_queue_mutex;
    std::condition_variable m_queue_cv;
    std::deque<ScriptedFrame> m_queue;
    bool m_delivering = false;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace orv_sdk
