#pragma once
// The searched image at each pyramid level, with unit gradient directions
// computed lazily in tiles: only the parts around candidates are ever
// needed below the top level.

#include <opencv2/core.hpp>

#include <vector>

namespace orv {

class UnitGradient
{
public:
    // Forgets every tile; keeps the buffer when the size is unchanged.
    // `threshold` is in grey levels per pixel; weaker pixels get (0, 0).
    void reset(const cv::Mat &level, float threshold);
    // Computes the tiles that `area` touches and that are still missing.
    void ensure(const cv::Rect &area);
    // CV_32FC2; valid wherever ensure() has been called.
    const cv::Mat &field() const { return m_field; }

private:
    void compute_tile(int tile);

    static constexpr int kTile = 32;
    cv::Mat m_level;
    cv::Mat m_field;
    float m_threshold = 0;
    int m_tiles_x = 0;
    int m_tiles_y = 0;
    std::vector<unsigned char> m_done;
};

// Builds levels 0..top of `img` with cv::pyrDown; pixel i of level l+1
// sits at pixel 2i of level l.
void build_pyramid(const cv::Mat &img, int top, std::vector<cv::Mat> &levels);

} // namespace orv
