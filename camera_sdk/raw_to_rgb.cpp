#include "raw_to_rgb.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace orv_sdk {

namespace {

// OpenCV names a Bayer layout by the second row's second and third pixels,
// ours by the first row's first two: the codes are the diagonal mirror.
bool bayer_code(std::int32_t color_filter, int &code)
{
    switch (color_filter) {
    case ColorFilterBayerRG:
        code = cv::COLOR_BayerBG2BGR;
        return true;
    case ColorFilterBayerGB:
        code = cv::COLOR_BayerGR2BGR;
        return true;
    case ColorFilterBayerGR:
        code = cv::COLOR_BayerGB2BGR;
        return true;
    case ColorFilterBayerBG:
        code = cv::COLOR_BayerRG2BGR;
        return true;
    default:
        return false;
    }
}

} // namespace

Status raw_to_rgb24(const void *raw, void *rgb24, std::int32_t width, std::int32_t height,
                    std::int32_t convert_type, std::int32_t color_filter, std::int32_t flip)
{
    int code = 0;
    if (!raw || !rgb24 || width < 2 || height < 2 || convert_type != 0 || flip == 0
        || !bayer_code(color_filter, code))
        return ErrorInvalidParameter;
    // Called from acquisition threads: nothing may escape into the caller.
    try {
        const cv::Mat src(height, width, CV_8UC1, const_cast<void *>(raw));
        cv::Mat dst(height, width, CV_8UC3, rgb24);
        cv::cvtColor(src, dst, code);
        if (dst.data != rgb24)
            return ErrorGeneric;
    } catch (const cv::Exception &) {
        return ErrorGeneric;
    }
    return Ok;
}

} // namespace orv_sdk
