/*
 * Reduces 8-bit colour pictures to one grey channel and hands any other matrix back without a
 * copy.
 */
#include "grey_image.h"

#include <opencv2/imgproc.hpp>

namespace orv {

cv::Mat grey_image(const cv::Mat &img)
{
    if (img.depth() != CV_8U || (img.channels() != 3 && img.channels() != 4))
        return img;
    cv::Mat grey;
    cv::cvtColor(img, grey, img.channels() == 3 ? cv::COLOR_BGR2GRAY : cv::COLOR_BGRA2GRAY);
    return grey;
}

} // namespace orv
