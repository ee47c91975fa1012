#pragma once
// What several engine tests compare or print: a found pose as text for a
// failure message, and model points compared to the bit.

#include <model/shape_model.h>
#include <shape_matcher.h>

#include <QString>

#include <vector>

// The core's orv::MatchResult or the panel's OrvMatch.
template <typename Match>
QString pose_text(const Match &r)
{
    return QStringLiteral("(%1, %2) %3 deg x%4 score %5")
        .arg(r.centre.x, 0, 'f', 3)
        .arg(r.centre.y, 0, 'f', 3)
        .arg(r.angle, 0, 'f', 3)
        .arg(r.scale, 0, 'f', 4)
        .arg(r.score, 0, 'f', 3);
}

inline bool same_points(const std::vector<orv::ModelPoint> &a, const std::vector<orv::ModelPoint> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].dx != b[i].dx || a[i].dy != b[i].dy)
            return false;
    return true;
}
