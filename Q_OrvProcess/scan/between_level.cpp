#include "scan/between_level.h"

#include <opencv2/imgproc.hpp>

namespace orv {

cv::Size between_size(cv::Size level, double ratio)
{
    // As cv::resize sizes its output from a factor.
    return cv::Size(cvRound(level.width * (1 / ratio)), cvRound(level.height * (1 / ratio)));
}

void between_image(const cv::Mat &level, double ratio, cv::Mat &out)
{
    // Sized from the factor, so the factor alone maps the pixels back.
    cv::resize(level, out, cv::Size(), 1 / ratio, 1 / ratio, cv::INTER_AREA);
}

LevelModel between_model(const LevelModel &deeper, double ratio)
{
    LevelModel m = deeper;
    // The deeper level's pixels are twice the finer one's, these `ratio`.
    const float spread = float(2 / ratio);
    for (ModelPoint &p : m.points) {
        p.x *= spread;
        p.y *= spread;
    }
    m.radius *= spread;
    return m;
}

cv::Point2d from_between(cv::Point2d p, double ratio)
{
    // cv::resize puts a pixel's centre at the centre of the area it averages.
    return cv::Point2d((p.x + 0.5) * ratio - 0.5, (p.y + 0.5) * ratio - 0.5);
}

} // namespace orv
