/*
 * Answers the count queries with zero and Ok, and refuses everything that needs a camera. Since
 * open_device reports ErrorNotFound and leaves the handle unwritten, a caller never gets a handle
 * from here, and the handle-based calls return ErrorInvalidHandle without looking at their
 * arguments. No state is kept, so the result of a call doesn't depend on the order of calls or on
 * init_lib having run.
 */
#include "null_sdk.h"

namespace orv_sdk {

Status NullSdk::init_lib() { return Ok; }
Status NullSdk::close_lib() { return Ok; }

Status NullSdk::update_device_list(std::uint32_t *device_count, std::uint32_t)
{
    if (!device_count)
        return ErrorInvalidParameter;
    *device_count = 0;
    return Ok;
}

Status NullSdk::get_all_device_info(DeviceInfo *, std::size_t *buffer_size)
{
    // The size is overwritten with 0 whatever the caller passed in, so a loop over the returned
    // entries runs zero times.
    if (!buffer_size)
        return ErrorInvalidParameter;
    *buffer_size = 0;
    return Ok;
}

Status NullSdk::open_device(const OpenParam *, DeviceHandle *) { return ErrorNotFound; }
Status NullSdk::close_device(DeviceHandle) { return ErrorInvalidHandle; }
Status NullSdk::is_implemented(DeviceHandle, FeatureId, bool *) { return ErrorInvalidHandle; }
Status NullSdk::get_int(DeviceHandle, FeatureId, std::int64_t *) { return ErrorInvalidHandle; }
Status NullSdk::set_float(DeviceHandle, FeatureId, double) { return ErrorInvalidHandle; }
Status NullSdk::get_enum(DeviceHandle, FeatureId, std::int64_t *) { return ErrorInvalidHandle; }
Status NullSdk::set_enum(DeviceHandle, FeatureId, std::int64_t) { return ErrorInvalidHandle; }
Status NullSdk::send_command(DeviceHandle, FeatureId) { return ErrorInvalidHandle; }
Status NullSdk::register_capture_callback(DeviceHandle, void *, CaptureCallback)
{
    return ErrorInvalidHandle;
}
Status NullSdk::unregister_capture_callback(DeviceHandle) { return ErrorInvalidHandle; }

} // namespace orv_sdk
