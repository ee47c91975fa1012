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

// Share of an instance's points that may lie beyond the picture's border
// without counting against its score: a part partly outside is scored by
// what the picture shows of it, as long as it shows this much (points
// outside beyond that share count 0).
constexpr float kMinVisible = 0.7f;

struct Candidate
{
    Pose pose;
    float score = 0; // mean direction agreement, 0..1
    int sign = 1;    // -1 when the object shows inverted contrast
};

} // namespace orv
