#pragma once
// The SDK's feature identifiers as GenICam (SFNC) features, and the
// translation of enumeration values between the two.

#include "orv_camera_sdk_export.h"
#include "camera_sdk.h"

#include <cstdint>
#include <string>

namespace orv_sdk {

enum class FeatureKind { Command, Enumeration, Float, Integer };

struct GenicamFeature {
    FeatureId id;
    FeatureKind kind;
    // The standard name, then the name older cameras use, or null.
    const char *name;
    const char *alternative;
};

// The GenICam feature of `id`, or null for an identifier the SDK doesn't
// define.
ORV_CAMERA_SDK_EXPORT const GenicamFeature *genicam_feature(FeatureId id);

// TriggerMode entries: "Off" 0, "On" 1. False for anything else.
ORV_CAMERA_SDK_EXPORT bool trigger_mode_entry(std::int64_t value, std::string &entry);
ORV_CAMERA_SDK_EXPORT bool trigger_mode_value(const std::string &entry, std::int64_t &value);

// TriggerSource: "Software" is TriggerSourceSoftware; every other source
// (lines, counters, actions) comes from outside: TriggerSourceHardware.
ORV_CAMERA_SDK_EXPORT std::int64_t trigger_source_value(const std::string &entry);

// ColorFilter of a PixelColorFilter entry ("None", "BayerRG", ...); None for
// layouts the colour conversion doesn't know.
ORV_CAMERA_SDK_EXPORT std::int64_t color_filter_of_filter_entry(const std::string &entry);
// ColorFilter of a PixelFormat entry: the four 8-bit Bayer formats
// ("BayerRG8", ...) give their layout, every other format None.
ORV_CAMERA_SDK_EXPORT std::int64_t color_filter_of_pixel_format(const std::string &entry);

} // namespace orv_sdk
