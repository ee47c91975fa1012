#pragma once
// Bayer mosaics of known colours, to check a demosaic against.

#include <camera_sdk.h>

#include <QtTest>
#include <opencv2/core.hpp>

#include <cstdint>

namespace cv {
// Readable QCOMPARE failures for pixels.
inline char *toString(const Vec3b &v)
{
    return qstrdup(QByteArray("(") + QByteArray::number(v[0]) + ',' + QByteArray::number(v[1]) + ','
                   + QByteArray::number(v[2]) + ')');
}
} // namespace cv

namespace orv_test {

// Channel (blue 0, green 1, red 2) sampled at (x, y) by a sensor of layout
// `filter`, a ColorFilter value.
inline int bayer_channel(std::int64_t filter, int x, int y)
{
    static const int cells[4][2][2] = {
        {{2, 1}, {1, 0}}, // RG
        {{1, 0}, {2, 1}}, // GB
        {{1, 2}, {0, 1}}, // GR
        {{0, 1}, {1, 2}}, // BG
    };
    return cells[filter - orv_sdk::ColorFilterBayerRG][y & 1][x & 1];
}

// The raw frame that a sensor of layout `filter` takes of a picture in the
// colour `bgr` everywhere.
inline cv::Mat uniform_mosaic(int width, int height, std::int64_t filter, cv::Vec3b bgr)
{
    cv::Mat raw(height, width, CV_8UC1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            raw.at<std::uint8_t>(y, x) = bgr[bayer_channel(filter, x, y)];
    return raw;
}

} // namespace orv_test
