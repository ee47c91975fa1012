#pragma once
// A template's search options as the panel keeps and edits them: the
// search region and the time limit, kept in the list file with the
// template (template_search_settings.h); the don't-care mask, kept beside
// its bitmap as N_mask.png and drawn on the learning page as rectangles
// and ellipses over the ROI; and the drags on the picture, armed from its
// menu, that set a region or add an area to ignore. A drag has its own
// rectangle, so the learning ROI stays as it was.

#include "display_overlay.h"
#include "template_list_editor.h"
#include "template_search_settings.h"

#include <orv_match.h>

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>
#include <opencv2/core.hpp>

namespace orv {

class PictureViewTransform;
struct RoiSelection;

enum class OptionDrag { none, search_region, mask_rectangle, mask_ellipse };

struct SearchOptionsState
{
    QList<TemplateSearchSettings> settings; // one per template, in list order
    // The list file as a search last found it holding the panel's list.
    ListFileStamp list_seen;
    OptionDrag armed = OptionDrag::none;    // what the next drag sets
    QRect drag_rc;     // the drag as the display shows it
    QRect drag_camera; // the drag, camera pixels
    bool drag_on = false;
    bool drag_ok = false;
    QPoint drag_press;
    bool roi_was_shown = false; // the ROI on the picture when the drag was armed
    // Areas to ignore in the ROI being learnt, camera pixels.
    QVector<DisplayOverlay::MaskShape> mask_shapes;
};

// The settings of `row`; none past the end.
TemplateSearchSettings settings_of(const SearchOptionsState &state, int row);

// The mask of a template cut from `roi` (camera pixels) with `shapes`
// (camera pixels) ignored: 0 inside them, 255 elsewhere, `size` the
// template's size. Empty when there are no shapes.
cv::Mat mask_from_shapes(const QVector<DisplayOverlay::MaskShape> &shapes, const QRect &roi, cv::Size size);

// What the engine is asked for the template at `row`: its region, its time
// limit and the mask beside its bitmap (none when there is no file; a file
// the reader refuses is logged and the search is refused rather than run
// without it).
bool stored_search_options(const SearchOptionsState &state, const QString &app_path, int row,
                           OrvSearchOptions &options);

// The drag's members as a selection (roi_selection.h).
RoiSelection option_drag(SearchOptionsState &state, bool &mouse_down, DisplayOverlay &overlay,
                         const PictureViewTransform &view);

} // namespace orv
