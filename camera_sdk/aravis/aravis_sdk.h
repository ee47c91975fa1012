#pragma once
// The GenICam provider on Aravis, for GigE Vision and USB3 Vision cameras.
//
// By default only Aravis's in-process fake camera is used; no network or USB
// interface is touched. A real installation names the interfaces to use in
// the environment (see aravis_config.h), e.g.
//   ORV_CAMERA=aravis ORV_ARAVIS_INTERFACES=GigEVision,USB3Vision

#include "orv_camera_sdk_export.h"
#include "camera_sdk.h"
#include "aravis/aravis_config.h"

#include <memory>

namespace orv_sdk {

// A provider configured from the environment (aravis_config_from_environment).
ORV_CAMERA_SDK_EXPORT std::shared_ptr<CameraSdk> make_aravis_sdk();
// A provider with an explicit configuration.
ORV_CAMERA_SDK_EXPORT std::shared_ptr<CameraSdk> make_aravis_sdk(const AravisConfig &config);

} // namespace orv_sdk
