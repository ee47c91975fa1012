#pragma once
// The whole answer of a search: every instance's pose, how well it is
// seen, and why a search found nothing; and what a host may ask of a
// search beyond the record. Used by Q_OrvProcess::q_image_match and
// q_last_report.
//
// struct OrvSearchOptions: asked of one q_image_match call.
//   region         camera-image pixels; only instances whose reported
//                  point (`point` below) lies on a pixel of it are
//                  returned. Empty (width or height 0 or less): the whole
//                  image. Clipped to the image; one that misses the image
//                  altogether is refused. The search reads only the
//                  region and the margin an instance centred in it needs,
//                  so its time falls with the area.
//   mask           don't-care mask: CV_8UC1, the template's size, 0 where
//                  the template is to be ignored (a printed date, a
//                  label). No model point, grey-level sample or fit term
//                  comes from a masked pixel or the few pixels around it
//                  the image filters would read, so whatever the image
//                  shows there leaves the score and pose unchanged. Empty:
//                  none. Refused (logged with the reason) when its size or
//                  type differs; too_few_edges when it leaves too few edge
//                  points to make a model.
//   time_limit_ms  the call returns about this many milliseconds after it
//                  began (plus the time to follow what it has found to
//                  full resolution, a few milliseconds): the best
//                  instances found until then, each fully refined, and
//                  OrvSearchReport::timed_out set. 0: no limit; negative or
//                  not a number: refused.
//
// struct OrvMatch: one found instance.
//   point     the point the record's cen_type asks for (see q_orvprocess.h),
//             camera-image pixels, pixel centres at whole numbers; what
//             q_image_position reports for the best instance.
//   centre    the template's centre ((w - 1) / 2, (h - 1) / 2) under the
//             found pose, same coordinates.
//   angle     degrees in (-180, 180]; positive turns the x axis towards the
//             y axis (clockwise on screen). Within the record's angle
//             range (degree_start..degree_end) unless it is the full turn:
//             an instance whose best pose lies beyond the range (turned
//             12 degrees, searched at +-10) is answered at the range's end
//             nearest it, its position and scale fitted again with the
//             angle held there, and scored there, so the minimum score
//             decides whether it is reported.
//   scale     factor, 1 = as learnt; within the record's scale range, held
//             at its end in the same way.
//   score     0..1, as q_orvprocess.h defines it.
//   inverted  true when the instance shows the template's contrast
//             inverted (possible only with positive 0).
//   coverage  0..1, the share of the model's edge points (those the fit
//             uses, none from masked pixels) that found an image edge of
//             the right direction within a pixel (times the scale) of
//             where the pose puts them: about 0.7 for a part 30 % hidden.
//             A point outside the image finds none.
//   fit_error the RMS distance, in image pixels, of the edge points that
//             found one to the model's edges after the fit; 0 when none.
//   clutter   0..1, the share of the image's edge points inside the
//             posed template (masked area and the cut border left out)
//             that no edge of the template explains: edges of other
//             objects, of texture or of the part hiding it. 0 when there
//             are none.
//   lines     cen_type 2..5: the straight edges the point was measured
//             from, each refitted in the image, from one end of where it
//             showed to the other; same coordinates. Empty otherwise.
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
//   feature_missing     cen_type 2..5: the template lacks the feature the
//                       mode measures (q_has_feature); no search ran.
//   feature_not_measured  cen_type 2..5: instances were found, but in
//                       none of them could the feature be measured in the
//                       image (an edge of it hidden or out of the image).
//
// struct OrvSearchReport
//   status      as above.
//   best_score  the best score the search measured (0..1), also when it
//               stayed below the minimum; for a match turned down for too
//               few closely aligned points (q_orvprocess.h), that share
//               when it is lower, so a search that found nothing reports
//               a best score under the minimum; -1 when no search ran.
//   timed_out   the time limit (OrvSearchOptions) ran out before the
//               search had looked at every pose: what it returned is the
//               best of what it had found by then.
//   refusal     for refused: which input, and why, e.g. "template 8 x 8
//               pixels: ..."; empty otherwise.
//
// struct OrvSearchCost: what a search would cost, estimated from the
// sizes and the record before any work (Q_OrvProcess::q_search_cost).
//   bytes  the memory it would hold at its peak; above
//          kOrvMaxSearchBytes (1 GiB) the search is refused
//          (q_orvprocess.h).
//   work   the time it would take on one core, in nanoseconds; a bound
//          more than a forecast (it may take a few times less), for
//          choosing where to run it.

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <string>
#include <vector>

struct OrvSearchOptions
{
    cv::Rect region;
    cv::Mat mask;
    double time_limit_ms = 0;
};

struct OrvSegment
{
    cv::Point2f from, to;
};

struct OrvMatch
{
    cv::Point2f point;
    cv::Point2f centre;
    double angle = 0;
    double scale = 1;
    double score = 0;
    bool inverted = false;
    double coverage = 0;
    double fit_error = 0;
    double clutter = 0;
    std::vector<OrvSegment> lines;
};

enum class OrvSearchStatus {
    found,
    below_min_score,
    template_too_large,
    too_few_edges,
    refused,
    feature_missing,
    feature_not_measured
};

struct OrvSearchReport
{
    OrvSearchStatus status = OrvSearchStatus::refused;
    double best_score = -1;
    bool timed_out = false;
    std::string refusal;
};

constexpr double kOrvMaxSearchBytes = 1024.0 * 1024 * 1024;

struct OrvSearchCost
{
    double bytes = 0;
    double work = 0;
};
