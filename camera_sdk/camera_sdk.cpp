/*
 * Supplies fallback answers for the optional provider operations and keeps the process-wide
 * default provider in one mutex-guarded slot, filled on first request.
 */
#include "camera_sdk.h"

#include "provider_config.h"

#include <mutex>

namespace orv_sdk {

CameraSdk::~CameraSdk() = default;

Status CameraSdk::get_float(DeviceHandle, FeatureId, double *)
{
    return ErrorNotImplemented;
}

Status CameraSdk::is_connected(DeviceHandle, bool *)
{
    return ErrorNotImplemented;
}

Status CameraSdk::abandon_device(DeviceHandle handle)
{
    // Unregistering comes first so that no callback is running when the device closes; its status
    // is dropped, so closing goes ahead even if it fails.
    unregister_capture_callback(handle);
    return close_device(handle);
}

Status CameraSdk::get_stream_statistics(DeviceHandle, StreamStatistics *)
{
    return ErrorNotImplemented;
}

namespace {

struct DefaultSlot {
    std::mutex mutex;
    std::shared_ptr<CameraSdk> sdk;
};

DefaultSlot &default_slot()
{
    static DefaultSlot slot;
    return slot;
}

} // namespace

std::shared_ptr<CameraSdk> default_sdk()
{
    DefaultSlot &slot = default_slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    // Also true after set_default_sdk(nullptr); building under the lock keeps two first callers
    // from making one each.
    if (!slot.sdk)
        slot.sdk = make_configured_sdk();
    return slot.sdk;
}

void set_default_sdk(std::shared_ptr<CameraSdk> sdk)
{
    DefaultSlot &slot = default_slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.sdk = std::move(sdk);
}

} // namespace orv_sdk
