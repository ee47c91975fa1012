#pragma once
// Synthetic scenes with a known pose for the engine's tests and benchmark:
// a cluttered board-like background, an object cut from a separate
// textured source, warped in at 8x resolution and reduced by area
// averaging, then degraded (noise, gain, offset, ramp, occlusion).

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace orv_test {

// Which side of the object an occlusion hides.
enum class HiddenSide { left_or_right, left, right, top };

struct SceneSpec
{
    cv::Point2d centre{200, 150}; // template centre in the scene
    double angle_deg = 0;         // positive turns x towards y
    double scale = 1;
    bool with_object = true;
    bool inverted = false;        // object drawn with inverted contrast
    double occlusion = 0;         // share of the template's width (height, from the top) hidden
    HiddenSide hidden_side = HiddenSide::left_or_right; // left or right: chosen by the seed
    double noise_sigma = 0;
    double gain = 1;              // about mid-grey: g * (v - 128) + 128 + offset
    double offset = 0;
    double ramp = 0;              // grey levels added across the width
    std::uint64_t seed = 1;
};

// The object at 8x resolution; the learnt template is its area reduction.
cv::Mat make_object_source(cv::Size templ, std::uint64_t seed);
// The template as the panel would learn it from an unrotated, unscaled view.
cv::Mat template_from_source(const cv::Mat &source8);
// Filtered noise with lines, rectangles and circles.
cv::Mat make_background(cv::Size size, std::uint64_t seed);
// Draws the scene described by `spec` over `background` (the scene's size).
cv::Mat render_scene(const cv::Mat &background, const cv::Mat &source8, const SceneSpec &spec);
// Sets spec.occlusion and spec.hidden_side so that the band hides `share`
// of the object itself, not of the template around it: of the columns (rows,
// from the top) that show anything but the plate at the source's corner.
// A left-or-right side is the one render_scene would choose for spec.seed.
// A share of 0 hides nothing.
void hide_share_of_object(SceneSpec &spec, const cv::Mat &source8, double share);
// Several instances of one object, each spec drawn in turn, later ones on top.
cv::Mat render_instances(const cv::Mat &background, const cv::Mat &source8, const std::vector<SceneSpec> &specs);

} // namespace orv_test
