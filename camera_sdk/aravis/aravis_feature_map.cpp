/*
 * Translates SDK feature identifiers and enumeration values with two constant tables and a few
 * string comparisons. kFeatures answers genicam_feature, while kLayouts serves both colour-filter
 * functions, so a layout added there is recognised as a filter entry and as an 8-bit pixel format
 * alike. The functions keep no state between calls.
 */
#include "aravis/aravis_feature_map.h"

#include <array>

namespace orv_sdk {

namespace {

// The size is spelled out: a row added without raising it fails to compile, while raising it
// without a row leaves a zeroed entry with a null name.
constexpr std::array<GenicamFeature, 11> kFeatures{{
    {FeatureAcquisitionStart, FeatureKind::Command, "AcquisitionStart", nullptr},
    {FeatureAcquisitionStop, FeatureKind::Command, "AcquisitionStop", nullptr},
    {FeatureTriggerSoftware, FeatureKind::Command, "TriggerSoftware", nullptr},
    {FeatureTriggerMode, FeatureKind::Enumeration, "TriggerMode", nullptr},
    {FeatureTriggerSource, FeatureKind::Enumeration, "TriggerSource", nullptr},
    {FeatureExposureTime, FeatureKind::Float, "ExposureTime", "ExposureTimeAbs"},
    {FeatureGain, FeatureKind::Float, "Gain", "GainRaw"},
    {FeaturePixelColorFilter, FeatureKind::Enumeration, "PixelColorFilter", nullptr},
    {FeatureWidth, FeatureKind::Integer, "Width", nullptr},
    {FeatureHeight, FeatureKind::Integer, "Height", nullptr},
    {FeaturePayloadSize, FeatureKind::Integer, "PayloadSize", nullptr},
}};

struct Layout {
    const char *name;
    std::int64_t filter;
};

constexpr std::array<Layout, 4> kLayouts{{
    {"BayerRG", ColorFilterBayerRG},
    {"BayerGB", ColorFilterBayerGB},
    {"BayerGR", ColorFilterBayerGR},
    {"BayerBG", ColorFilterBayerBG},
}};

} // namespace

// The result points into kFeatures, so it stays valid for the whole program and must not be freed.
const GenicamFeature *genicam_feature(FeatureId id)
{
    for (const GenicamFeature &feature : kFeatures) {
        if (feature.id == id)
            return &feature;
    }
    return nullptr;
}

// When the result is false, `entry` keeps its former value.
bool trigger_mode_entry(std::int64_t value, std::string &entry)
{
    if (value == TriggerModeOff)
        entry = "Off";
    else if (value == TriggerModeOn)
        entry = "On";
    else
        return false;
    return true;
}

bool trigger_mode_value(const std::string &entry, std::int64_t &value)
{
    if (entry == "Off")
        value = TriggerModeOff;
    else if (entry == "On")
        value = TriggerModeOn;
    else
        return false;
    return true;
}

std::int64_t trigger_source_value(const std::string &entry)
{
    return entry == "Software" ? TriggerSourceSoftware : TriggerSourceHardware;
}

std::int64_t color_filter_of_filter_entry(const std::string &entry)
{
    for (const Layout &layout : kLayouts) {
        if (entry == layout.name)
            return layout.filter;
    }
    return ColorFilterNone;
}

std::int64_t color_filter_of_pixel_format(const std::string &entry)
{
    for (const Layout &layout : kLayouts) {
        // The suffix is part of the match: "BayerRG8" gives ColorFilterBayerRG, but "BayerRG12"
        // equals no row and ends as ColorFilterNone.
        if (entry == std::string(layout.name) + "8")
            return layout.filter;
    }
    return ColorFilterNone;
}

} // namespace orv_sdk
