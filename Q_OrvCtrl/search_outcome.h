#pragma once
// The outcome of one search as the panel reports it: the line shown in
// label_test_info and the match list a host receives.

#include <orv_match.h>

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace orv {

// Why a search found nothing: the panel's own reasons, then the engine's.
enum class SearchFailure {
    none,
    no_template,      // no list entry at the row asked for
    no_picture,       // no camera image yet
    no_bitmap,        // the entry was never learnt
    no_roi,           // a trial search without a usable rectangle
    bad_mask,         // the template's mask file is damaged
    below_min_score,
    template_too_large,
    too_few_edges,
    feature_missing,      // the template lacks its positioning mode's feature
    feature_not_measured, // found, but the mode's feature not measured in the picture
    refused,
};

SearchFailure failure_of(const OrvSearchReport &report);

struct SearchOutcome
{
    QString name;                  // the template's name
    std::vector<OrvMatch> matches; // best first; empty when nothing was found
    SearchFailure failure = SearchFailure::none;
    double best_score = -1;        // 0..1 when the engine measured one
    double elapsed_ms = 0;         // the engine's time
    QString refusal;               // for refused: which input and why
    int mode = 0;                  // the record's cen_type, named by the feature reasons
    int row = -1;                  // the template's list row; -1 for a trial search
};

// For example "fiducial: x 815.49 y 283.44, 12.3°, 100.2 %, score 97 %,
// coverage 98 %, fit 0.05 px, clutter 2 %, 6.1 ms",
// or "fiducial: not found, no match above the minimum score (best 41 %)",
// or "fiducial: not found, inputs refused: template 8 x 8 pixels: ...".
QString outcome_line(const SearchOutcome &outcome);

// Short text beside a match on the picture: name, score and angle.
QString match_label(const QString &name, const OrvMatch &m);

// One QVariantMap per match with the keys x, y (camera pixels), angle
// (degrees), scale (factor), score (0..1), inverted, and why it may be
// weak: coverage (0..1), fit_error (pixels), clutter (0..1), as
// orv_match.h defines them.
QVariantList match_list(const std::vector<OrvMatch> &matches);

// match_list with each map also carrying row, name and time_ms.
QVariantList match_list(const SearchOutcome &outcome);
// sig_search_result's map: found, row, name, time_ms, matches and, when
// nothing was found, reason (`line`, the info line's text).
QVariantMap search_result(const SearchOutcome &outcome, const QVariantList &matches, const QString &line);

} // namespace orv
