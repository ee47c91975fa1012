#pragma once
// A camera library has one state per process: the first driver of a provider
// starts it and the last one closes it, so that a driver going away leaves
// the other drivers' cameras running.

#include <camera_sdk.h>

namespace orv {

// The provider's start status for the first user; Ok for every later one
// while the library runs. A failed start counts no user.
orv_sdk::Status acquire_sdk_library(orv_sdk::CameraSdk &sdk);
// Ok while other users remain; the provider's close status for the last.
orv_sdk::Status release_sdk_library(orv_sdk::CameraSdk &sdk);

} // namespace orv
