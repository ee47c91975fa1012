#pragma once
// The whole answer of a search: every instance's pose, and why a search
// found nothing. Used by Q_OrvProcess::q_image_match and q_last_report.
//
// struct OrvMatch: one found instance.
//   point     the point the record's cen_type asks for (see q_orvprocess.h),
//             camera-image pixels, pixel centres at whole numbers; what
//             q_image_position reports for the best instance.
//   centre    the template's centre ((w - 1) / 2, (h - 1) / 2) under the
//             found pose, same coordinates.
//   angle     degrees in (-180, 180]; positive turns the x axis towards the
//             y axis (clockwise on screen).
//   scale     factor, 1 = as learnt.
//   score     0..1, as q_orvprocess.h defines it.
//   inverted  true when the instance shows the template's contrast
//             inverted (possible only with positive 0).
//
// enum class OrvSearchStatus: how the latest search ended.
//   found               at least one instance reached the minimum score.
//   below_min_score     the search ran; nothing reached the minimum score.
//   template_too_large  the template, at every scale of the range, is
//                       wider or taller than the image.
//   too_few_edges       the template has too few edges to make a model.
//   refused             the inputs or the record were refused, or the
//                       search would be too wide (see q_orvprocess.h), or
//                       it failed; no search ran.
//
// struct OrvSearchReport
//   status      as above.
//   best_score  the best score the search measured (0..1), also when it
//               stayed below the minimum; for a match turned down for too
//               few closely aligned points (q_orvprocess.h), that share
//               when it is lower, so a search that found nothing reports
//               a best score under the minimum; -1 when no search ran.
//   refusal     for refused: which input, and why, e.g. "template 8 x 8
//               pixels: ..."; empty otherwise.

#include <opencv2/core/types.hpp>

#include <string>

struct OrvMatch
{
    cv::Point2f point;
    cv::Point2f centre;
    double angle = 0;
    double scale = 1;
    double score = 0;
    bool inverted = false;
};

enum class OrvSearchStatus { found, below_min_score, template_too_large, too_few_edges, refused };

struct OrvSearchReport
{
    OrvSearchStatus status = OrvSearchStatus::refused;
    double best_score = -1;
    std::string refusal;
};
