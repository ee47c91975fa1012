#pragma once
// A placement of the model: its centre, rotation and scale at one level.

namespace orv {

struct Pose
{
    double x = 0;     // template centre, pixels of the level
    double y = 0;
    double angle = 0; // radians, counter-clockwise in image axes (x right, y down)
    double scale = 1;
};

struct Candidate
{
    Pose pose;
    float score = 0; // mean direction agreement, 0..1
    int sign = 1;    // -1 when the object shows inverted contrast
};

} // namespace orv
