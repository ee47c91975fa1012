#pragma once
// Which listed camera an open takes. A network camera listed at the saved
// address is that panel's camera, so that panels on one line each open
// their own. When no camera is listed there (a single camera, whatever
// address its settings hold), the first listed is taken, as always.

#include <camera_sdk.h>

#include <cstddef>
#include <string>
#include <vector>

namespace orv {

// True when both texts are the same dotted-decimal IPv4 address, read as
// numbers ("127.0.0.2" and "127.000.000.002" are one address). Anything
// that is no such address is equal to nothing.
bool same_ipv4_address(const std::string &a, const std::string &b);

// The position in `listed` of the camera at `address`, or -1 when none is
// listed there.
int listed_at_address(const std::vector<orv_sdk::DeviceInfo> &listed, const std::string &address);

} // namespace orv
