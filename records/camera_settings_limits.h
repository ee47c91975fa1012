#pragma once
// The values of sys_setting.xml the panel can use. A display size outside
// them is logged ("display size W x H unusable, using 646 x 482") and
// replaced by the default. A trigger switch, trigger mode or filter outside
// them is logged once, naming the key, and kept: the form shows no item for
// it and the driver ignores it. A negative reconnection interval is logged
// and replaced by the default, one below kMinReconnectMs (but not 0, which
// turns it off) raised to it.

#include "ccameraset.h"
#include "q_orvrecords_export.h"

#include <cstdint>

namespace orv {

// Each side of the displayed picture, and its area: the frame path scales
// every frame to this size and paints it, so it is bounded by what a screen
// shows (2048 x 2048, or 2560 x 1600), not by what memory holds.
constexpr std::int32_t kMaxShowSide = 4096;
constexpr std::int64_t kMaxShowPixels = std::int64_t(2048) * 2048;

constexpr std::int32_t kTriggerModeCount = 3; // free, software, hardware
constexpr std::int32_t kFilterTypeCount = 3;  // items of the filter box
// Attempts to open a lost camera again come at most this often.
constexpr std::int32_t kMinReconnectMs = 2000;

// Puts the display size back in range and logs the others; true when every
// field was in range.
Q_ORVRECORDS_EXPORT bool keep_camera_settings_in_range(CCameraSet &set);

} // namespace orv
