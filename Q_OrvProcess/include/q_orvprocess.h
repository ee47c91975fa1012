#pragma once
// Q_OrvProcess: finds a learnt template in a camera image.
//
// The search is a shape match: the template's edges, each with its gradient
// direction, are looked for in the image over a range of rotations and
// scales. Contrast, uniform gain and offset changes and partial occlusion
// leave the score largely unchanged.
//
// bool q_image_position(temp, img, pro, pos)
//   temp  the template, one 8-bit channel (the learnt bitmap).
//   img   the camera image, one 8-bit channel.
//   pro   the record as the panel holds it (ranges around 100):
//         rotation  [degree_start - 100, degree_end - 100] degrees; a span of
//                   360 or more searches the whole turn. Positive angles
//                   turn the x axis towards the y axis (clockwise on screen).
//         scale     [scale_start, scale_end] percent. Scales at which the
//                   template would be wider or taller than the image are
//                   not searched, nor scales at which its smaller side
//                   would measure under 16 px: a range reaching below
//                   starts there, with a logged line; a range wholly below
//                   is refused. Each octave of the range is scanned on its
//                   own pyramid level, so a wide range costs some times a
//                   narrow one (1..1000 % of a 64 x 40 template about 20
//                   times 90..110 %, under half a second on one core) and
//                   the memory stays in the tens of megabytes.
//         grad_th   minimum gradient magnitude, in grey levels per pixel
//                   (3x3 Sobel / 8), of the edge points that make the model
//                   and of the image pixels that count; 0 chooses it from
//                   the template (30 % of its 95th-percentile magnitude,
//                   3..40, and a quarter of that, at least 2, in the image).
//         positive  1: edge polarity must match; 0: an object of inverted
//                   contrast matches too.
//         length    minimum score in percent, 1..100; 0 means 50.
//         cen_type  what `pos` reports, see below.
//         count     instances q_image_match reports (below); q_image_position
//                   always reports the best one.
//         type and name do not steer the search.
//   pos   written only on success.
//
//   Score: the mean over the model's edge points of the dot product of the
//   model's unit gradient direction and the image's unit gradient direction
//   at the posed point (0 where the image has no edge). Range 0..1 (with
//   positive 0 its absolute value), 1 for a perfect match; a point that
//   falls outside the image counts 0. A match must also have at least the
//   minimum score's share of its edge points agreeing within about 25
//   degrees: clutter can reach the score from many loosely aligned points,
//   while an instance, even noisy or partly hidden, has that many aligned
//   closely.
//
//   The search is hierarchical: every pose is scanned on a coarse pyramid
//   level, and only the most promising ones are followed to full
//   resolution, so it answers in milliseconds. The price is the usual one:
//   a match whose score lies only just above the minimum can be lost on a
//   coarser level.
//
//   Returns true when the best match reaches the minimum score (as above).
//   Then pos is the sub-pixel position, in camera-image pixel coordinates
//   (pixel centres at whole numbers), of the point below; when several
//   instances are present, the best-scoring one is reported:
//     cen_type 0 ("形状")  the template's centre ((w - 1) / 2, (h - 1) / 2)
//                          under the found pose;
//     cen_type 1 ("质量")  the template's grey-level centroid under the
//                          found pose;
//     cen_type 2 ("双L")   the midpoint of two corners' vertices;
//     cen_type 3 ("单L")   the vertex of two straight edges meeting at
//                          45..135 degrees;
//     cen_type 4 ("H点")   the centre of an H: on the crossbar's centre
//                          line, midway between the two bars' centre lines;
//     cen_type 5 ("交点")  where the centre lines of two crossing lines
//                          (bars, or single edges) cross.
//   Modes 2..5 measure their point in the image: the feature's straight
//   edges, learnt from the template (and kept with it), are placed by the
//   found pose and refitted to the image's own edges with sub-pixel
//   precision, and the point follows from the refitted lines.
//   An instance whose feature cannot be measured (an edge of it hidden
//   or outside the image) is not reported; when none is left, the search
//   fails with feature_not_measured. A template that lacks the feature
//   fails every search with feature_missing (orv_match.h).
//
//   Refused (false, pos unchanged): an empty template or image, either not
//   CV_8UC1, a template larger than the image or smaller than 3 x 3, a
//   rotation or scale range whose start exceeds its end, scale_start of 0 or
//   less, grad_th below 0, length outside 0..100, positive other than 0 or 1,
//   cen_type outside 0..5, a scale range wholly below the 16 px limit, a
//   template with too few edges to make a model, a search whose coarse
//   scans would cover more than 2e9 poses times pixels (a template very
//   long for its width over many angles; logged), and a search whose
//   memory, estimated before any work (q_search_cost), would pass 1 GiB
//   (logged, with the reason in q_last_report().refusal): a template of
//   many megapixels, or a wide range of one in a picture of many. The
//   call never throws and writes nothing but pos.
//
//   Memory: a search holds at most about 1 GiB at its peak, most of it
//   for a template's model while it is built (some tens of bytes per
//   template pixel) and for the picture's pyramid and gradients (about 12
//   bytes per picture pixel); a 64 x 40 template in an 8192 x 8192
//   picture needs under 1 GiB.
//
//   Deterministic: the same inputs give the same result, whatever the
//   number of threads OpenCV runs with.
//
//   Cache: the last seven models are kept (one per template, or one per
//   pyramid depth when a wide scale range needs several), keyed by the
//   template's pixels, grad_th and that depth, so searching one template
//   again does not rebuild its model. The object is not thread-safe: call
//   it from one thread at a time.
//
// bool q_image_match(temp, img, pro, out)
//   The same search, with the whole pose of each instance (orv_match.h).
//   pro.count 1 or less: the best instance only; N > 1: up to N instances
//   (at most 100), each at or above the minimum score, no two overlapping.
//   Two instances overlap when their centres lie closer than half the
//   template's smaller side, times the stronger one's scale; the weaker
//   one is then not reported. `out` holds them best first, except that
//   instances whose scores lie within 0.005 of the first of their run keep
//   the picture's order, top to bottom, then left to right (instances.h),
//   so that identical marks keep their places from frame to frame. It is
//   written only on success; it returns
//   false, out unchanged, where q_image_position does. out[0] is the
//   instance q_image_position reports when count is 1 or less.
//
// bool q_image_match(temp, img, pro, out, options)
//   The same, with a search region, a don't-care mask and a time limit
//   (OrvSearchOptions, orv_match.h); the four-argument form is this one
//   with default options. A region or mask that is refused makes it
//   return false like any refused input, with the reason logged.
//
// bool q_has_feature(temp, pro)
//   Whether the template holds what pro.cen_type measures: always true
//   for 0 and 1; for 2..5 whether the template shows the corner(s), H or
//   crossing (the edges found with pro.grad_th as the search finds them).
//   False also for a template q_image_position would refuse. The result
//   is kept with the template, so the search that follows does not look
//   again.
//
// OrvSearchReport q_last_report() const
//   How the latest q_image_position or q_image_match call ended
//   (orv_match.h); before the first call: refused, best_score -1.
//
// OrvSearchCost q_search_cost(temp, img, pro) const
//   What q_image_match(temp, img, pro, ...) would cost (orv_match.h),
//   from the sizes and the record alone (it takes microseconds); 0 for a
//   search that would be refused before it starts (its inputs or record)
//   or that no scale can fit. Thread-safe: it reads nothing of the object.
//
// int test()
//   Runs a self-check on synthetic scenes with a known pose and returns the
//   number of checks that passed, 7 when all do: the object found within
//   0.5 px; its angle within 0.5 degrees and scale within 1 %; the same
//   result from a second, cached search; an inverted copy rejected with
//   positive 1 and found with positive 0; no match in an object-free scene;
//   an empty image refused. It takes some tens of milliseconds.

#include "orv_match.h"
#include "q_orvprocess_export.h"

#include <ctemplateproperty.h>

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

class Q_ORVPROCESS_EXPORT Q_OrvProcess
{
public:
    Q_OrvProcess();
    ~Q_OrvProcess();
    Q_OrvProcess(const Q_OrvProcess &) = delete;
    Q_OrvProcess &operator=(const Q_OrvProcess &) = delete;

    bool q_image_position(cv::Mat &temp, cv::Mat &img, CTemplateProperty &pro, cv::Point_<float> &pos);
    bool q_image_match(cv::Mat &temp, cv::Mat &img, CTemplateProperty &pro, std::vector<OrvMatch> &out);
    bool q_image_match(cv::Mat &temp, cv::Mat &img, CTemplateProperty &pro, std::vector<OrvMatch> &out,
                       const OrvSearchOptions &options);
    bool q_has_feature(cv::Mat &temp, CTemplateProperty &pro);
    OrvSearchReport q_last_report() const;
    OrvSearchCost q_search_cost(const cv::Mat &temp, const cv::Mat &img, const CTemplateProperty &pro) const;
    int test();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
