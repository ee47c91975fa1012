#pragma once
// Conversion of an 8-bit raw colour-filter frame into 24-bit colour pixels,
// the colour-conversion entry of the camera SDK layer.

#include "orv_camera_sdk_export.h"
#include "camera_sdk.h"

#include <cstdint>

namespace orv_sdk {

// Demosaics `width` x `height` raw bytes at `raw` (one byte per pixel,
// continuous rows, layout `color_filter`, a ColorFilter value) into `rgb24`,
// which receives width x height pixels of three bytes in blue-green-red
// order, continuous rows. `convert_type` selects the interpolation (0, the
// only one offered: bilinear); `flip` non-zero keeps rows top to bottom (the
// only order offered). Returns Ok; ErrorInvalidParameter for null buffers,
// sizes below 2, an unknown layout, another convert_type or flip 0, leaving
// `rgb24` untouched; ErrorGeneric if the conversion itself fails. Allocates
// nothing and may be called from any thread.
ORV_CAMERA_SDK_EXPORT Status raw_to_rgb24(const void *raw, void *rgb24, std::int32_t width,
                                          std::int32_t height, std::int32_t convert_type,
                                          std::int32_t color_filter, std::int32_t flip);

} // namespace orv_sdk
