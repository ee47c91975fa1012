#pragma once
// The Aravis interface identifiers the provider knows.

#include <string>

namespace orv_sdk {

inline constexpr const char *kAravisFake = "Fake";
inline constexpr const char *kAravisGigEVision = "GigEVision";
inline constexpr const char *kAravisUsb3Vision = "USB3Vision";

inline bool is_aravis_interface_name(const std::string &name)
{
    return name == kAravisFake || name == kAravisGigEVision || name == kAravisUsb3Vision;
}

} // namespace orv_sdk
