#pragma once
// Settings of the virtual camera. A host sets them without code through the
// environment, read once per process:
//   ORV_VIRTUAL_COLOR=1        Bayer colour sensor (default 0: Mono8)
//   ORV_VIRTUAL_BAYER=RG       colour-filter layout: RG, GB, GR or BG
//   ORV_VIRTUAL_FPS=30         free-run frame rate, 0.1 to 200
//   ORV_VIRTUAL_DRIFT=1        small frame-to-frame drift of the picture
//   ORV_VIRTUAL_NOISE=2        sensor noise, standard deviation in grey levels, 0 to 50
//   ORV_VIRTUAL_SOURCE=<path>  an image file or a folder of images instead of the board
//   ORV_VIRTUAL_DEVICES=1      cameras in the list, 1 to 16 (see virtual_rig.h)

#include "orv_camera_sdk_export.h"
#include "camera_sdk.h"

#include <cstdint>
#include <string>

namespace orv_sdk {

struct ORV_CAMERA_SDK_EXPORT VirtualCameraConfig {
    int width = 1292;
    int height = 964;
    bool color = false;
    std::int64_t color_filter = ColorFilterBayerRG;
    double fps = 30.0;
    bool drift = true;
    double noise = 2.0;
    std::string source;
    int devices = 1;

    // The settings above overridden by the ORV_VIRTUAL_* variables; values
    // that don't parse or lie outside their range are logged and ignored.
    static VirtualCameraConfig from_environment();
};

} // namespace orv_sdk
