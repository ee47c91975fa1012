#pragma once
// Pictures for the virtual camera from an image file or a folder of images.

#include "orv_camera_sdk_export.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace orv_sdk {

// Scales `image` to fit width x height with its aspect kept and centres it
// on black, so that every picture has the sensor's geometry. Grey and
// four-channel images are made three-channel blue-green-red.
cv::Mat fit_to_sensor(const cv::Mat &image, int width, int height);

// Decoded pixels read from a folder at most: the camera opens within about
// a second however many large pictures the folder holds.
constexpr std::size_t kMaxSourcePixels = std::size_t(96) * 1000 * 1000;

// Reads `path`: one image file, or the readable images (bmp, jpg, jpeg, png,
// tif, tiff) of a folder in name order, at most `limit` of them, each fitted
// to width x height. Reading stops, with a log line, once the pictures read
// hold `pixel_budget` decoded pixels. Files the picture reader refuses are
// logged with its reason and skipped; an empty result means nothing usable
// was found.
ORV_CAMERA_SDK_EXPORT std::vector<cv::Mat> load_source_images(const std::string &path, int width, int height,
                                        std::size_t limit = 100, std::size_t pixel_budget = kMaxSourcePixels);

} // namespace orv_sdk
