#pragma once
// Where a straight step edge crosses a short segment of the image, to a
// small fraction of a pixel, from the grey levels along the segment.
//
// The grey levels are sampled along p + t n (bilinear, every quarter
// pixel). The edge is first placed at the steepest rise (or fall) within
// the reach, then exactly: over a window of two pixels either side, the
// area between the grey-level profile and the level midway between the
// two sides' plateaus tells how far the step lies from the window's
// middle. That area is what the camera's pixels integrate, so unlike a
// peak of the gradient it carries no bias that depends on where the edge
// falls between pixel centres or on its slant. It needs about two and a
// half pixels of flat grey on either side of the edge.
//
// The plateaus are the noisiest part of one crossing; a caller that knows
// better levels (those of the neighbouring crossings along the same edge)
// places the edge again with them (offset_with).

#include <opencv2/core.hpp>

namespace orv {

struct EdgeCrossing
{
    static constexpr double kHalfWindow = 1.5; // pixels either side of `centre`

    double centre = 0;   // t of the window's middle (the steepest step)
    double area = 0;     // integral of the grey level over the window, grey levels x pixels
    double before = 0;   // plateau grey level before the window, along n
    double after = 0;    // and after it

    double contrast() const { return after - before; }
    double offset() const { return offset_with(before, after); }
    // t of the edge along n, pixels, with these plateau levels.
    double offset_with(double level_before, double level_after) const
    {
        return centre - (area - (level_before + level_after) * kHalfWindow) / (level_after - level_before);
    }
};

// `polarity` +1: the grey level rises along n; -1: it falls; 0: either.
// False when no step of at least `min_contrast` grey levels lies within
// `reach`, or the samples would leave the image. `img` is CV_8UC1; `n` a
// unit vector.
bool edge_crossing(const cv::Mat &img, cv::Point2d p, cv::Point2d n, int polarity, double reach,
                   double min_contrast, EdgeCrossing &out);

} // namespace orv
