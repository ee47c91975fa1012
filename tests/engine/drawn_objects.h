#pragma once
// Objects with flat areas and sharp step edges, drawn at 8x resolution like
// the textured ones (template_from_source reduces them): machined parts
// made of a plate with notches, slots and holes, in mid greys or in pure
// black and white, and printed fiducials, each centred in its template.

#include <opencv2/core.hpp>

#include <cstdint>

namespace orv_test {

enum class PartShade { flat, binary };
enum class Fiducial { cross, disc, square_in_square };

// A part with no symmetry: its pose is defined by the picture alone.
cv::Mat make_part_source(cv::Size templ, PartShade shade, std::uint64_t seed);
// Mirror-symmetric about the template's centre in both axes: the disc has
// no angle, the cross and the squares repeat every quarter turn.
cv::Mat make_fiducial_source(cv::Size templ, Fiducial kind, PartShade shade);

} // namespace orv_test
