#pragma once
// Which camera provider the process gets by default, chosen once from the
// environment variable ORV_CAMERA:
//   "virtual" (or unset)  the built-in virtual camera
//   "aravis"              GenICam cameras through Aravis, when built in
//   "none"                a provider that finds no camera

#include "orv_camera_sdk_export.h"
#include "camera_sdk.h"

#include <memory>
#include <string>

namespace orv_sdk {

enum class ProviderKind { Virtual, Aravis, None };

// Maps an ORV_CAMERA value to a provider; empty means Virtual. Returns false
// for an unknown name, leaving `kind` untouched.
ORV_CAMERA_SDK_EXPORT bool parse_provider_name(const std::string &name, ProviderKind &kind);

// The provider kind that ORV_CAMERA names, read on the first call only. An
// unknown name is logged once and gives Virtual.
ORV_CAMERA_SDK_EXPORT ProviderKind configured_provider();

// A new provider of the configured kind. Aravis without Aravis built in is
// logged and gives a provider that finds no camera.
ORV_CAMERA_SDK_EXPORT std::shared_ptr<CameraSdk> make_configured_sdk();

} // namespace orv_sdk
