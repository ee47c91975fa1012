#pragma once
// Makes the virtual camera's frames cheaply. The pictures are turned into the
// sensor's raw format once, with a margin for the drift; a frame is then a
// shifted window of one picture through a brightness table, plus noise read
// from a precomputed table. Nothing is allocated per frame.

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace orv_sdk {

class FrameSynth
{
public:
    struct Options {
        int width = 0;
        int height = 0;
        bool color = false;          // Bayer raw frames instead of grey
        std::int64_t color_filter = 0; // ColorFilter layout of the Bayer frames
        bool drift = true;
        double noise = 0.0;          // standard deviation in grey levels
    };

    // `pictures`: one or more width x height CV_8UC3 matrices, shown in turn.
    FrameSynth(const Options &options, const std::vector<cv::Mat> &pictures);

    // Bytes of one frame: width x height, one byte per pixel.
    std::size_t frame_bytes() const;

    // Writes frame number `index` into `out` (frame_bytes() bytes), its
    // brightness scaled by `brightness` (1 shows the picture as it is).
    // Same index and brightness give the same frame.
    void render(std::uint64_t index, double brightness, std::uint8_t *out);

    // Window offset of frame `index` into the margin-padded picture.
    cv::Point offset(std::uint64_t index) const;

    static constexpr int kMargin = 8;

private:
    void rebuild_table(double brightness);

    Options m_options;
    std::vector<cv::Mat> m_raw; // (height + 2 margin) x (width + 2 margin), CV_8UC1
    std::vector<std::int16_t> m_noise;
    std::array<std::int16_t, 256> m_table{};
    double m_table_brightness = -1.0;
};

} // namespace orv_sdk
