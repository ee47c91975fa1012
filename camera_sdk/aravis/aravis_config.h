#pragma once
// What the Aravis provider may touch, chosen by the user.
//
//   ORV_ARAVIS_INTERFACES  comma-separated Aravis interface names: "Fake",
//                          "GigEVision", "USB3Vision". Unset or empty: "Fake"
//                          only, so that nothing leaves the process unless
//                          the user asks for a network or USB camera.
//   ORV_ARAVIS_FEATURES    GenICam feature settings applied to every device
//                          right after it opens, in Aravis's
//                          "Name=Value Name=Value" form, e.g.
//                          "Width=1292 Height=964 PixelFormat=BayerRG8".
//                          Unset: the camera keeps its own settings.

#include "orv_camera_sdk_export.h"

#include <string>
#include <vector>

namespace orv_sdk {

struct ORV_CAMERA_SDK_EXPORT AravisConfig {
    // Aravis interface identifiers, in the order their devices are listed.
    std::vector<std::string> interfaces{"Fake"};
    std::string features;
};

// Builds a configuration from the two texts (null: unset). Names are
// trimmed; an unknown or repeated name is logged and skipped. A list that
// names no known interface gives "Fake" only.
ORV_CAMERA_SDK_EXPORT AravisConfig parse_aravis_config(const char *interfaces, const char *features);

// parse_aravis_config of ORV_ARAVIS_INTERFACES and ORV_ARAVIS_FEATURES.
ORV_CAMERA_SDK_EXPORT AravisConfig aravis_config_from_environment();

} // namespace orv_sdk
