#pragma once
// One search and the result's way back to the operator and the host: the
// engine's answer becomes an outcome, the outcome the overlay on the
// picture, the info line and sig_search_done, in that order.

#include "search_outcome.h"

#include <QVariantList>
#include <opencv2/core.hpp>

class Q_OrvCtrl;
class Q_OrvProcess;
class QLabel;
struct CTemplateProperty;

namespace orv {

struct FrameDisplay;

// Searches the grey version of `picture` for `temp`, so that a colour
// camera finds what it learnt, with the template's region, mask and time
// limit. `missing` tells why an empty template is empty; no_template
// reports that without looking at anything.
SearchOutcome run_search(Q_OrvProcess &process, cv::Mat &temp, const cv::Mat &picture, CTemplateProperty &rec,
                         const OrvSearchOptions &options, SearchFailure missing);

// Shows `outcome` on the display and in `info`, keeps the best match's
// point in `search_pt`, emits `panel`'s sig_search_done and returns its
// list. `template_size` lays out the matches' outlines.
QVariantList present_search(const SearchOutcome &outcome, const cv::Size &template_size, const FrameDisplay &display,
                            QLabel *info, cv::Point2f &search_pt, Q_OrvCtrl &panel);

} // namespace orv
