#include "model/grey_smoothing.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace orv {

namespace {

// Smoothing this close to the common one (an instance within about 10 %
// of the template's size) is taken as the common one: the difference moves
// a fitted pose far less than the fit's own error, and smoothing the image
// by another Gaussian for every candidate would cost a large template
// tenths of a millisecond each.
constexpr double kSameSmoothing = 0.12;

} // namespace

void smooth_grey(const cv::Mat &src, double sigma, cv::Mat &dst)
{
    if (sigma < kSmoothing - kSameSmoothing) {
        src.convertTo(dst, CV_16U, 256);
        cv::GaussianBlur(dst, dst, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        return;
    }
    // Integer sums of at most 256 x 255: exact in the filter's floats.
    const cv::Matx<float, 5, 1> binomial(1, 4, 6, 4, 1);
    cv::sepFilter2D(src, dst, CV_16U, binomial, binomial, cv::Point(-1, -1), 0,
                    cv::BORDER_REPLICATE | cv::BORDER_ISOLATED);
    if (sigma > kSmoothing + kSameSmoothing) {
        const double extra = std::sqrt(sigma * sigma - kSmoothing * kSmoothing);
        cv::GaussianBlur(dst, dst, cv::Size(0, 0), extra, extra, cv::BORDER_REPLICATE);
    }
}

} // namespace orv
