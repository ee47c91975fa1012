#pragma once
// The GenICam provider on Aravis, for GigE Vision and USB3 Vision cameras.

#include "camera_sdk.h"

#include <memory>

namespace orv_sdk {

std::shared_ptr<CameraSdk> make_aravis_sdk();

} // namespace orv_sdk
