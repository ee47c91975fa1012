#include "search_options_panel.h"

#include "roi_selection.h"
#include "setting_paths.h"
#include "template_files.h"

#include <orv_log.h>

#include <QFileInfo>
#include <opencv2/imgproc.hpp>


namespace orv {

TemplateSearchSettings settings_of(const SearchOptionsState &state, int row)
{
    return row >= 0 && row < state.settings.size() ? state.settings[row] : TemplateSearchSettings();
}

cv::Mat mask_from_shapes(const QVector<DisplayOverlay::MaskShape> &shapes, const QRect &roi, cv::Size size)
{
    if (shapes.isEmpty() || size.empty())
        return cv::Mat();
    cv::Mat mask(size, CV_8U, cv::Scalar(255));
    for (const DisplayOverlay::MaskShape &shape : shapes) {
        const QRect at = shape.rect.translated(-roi.topLeft());
        const cv::Rect r(at.x(), at.y(), at.width(), at.height());
        if (shape.ellipse)
            cv::ellipse(mask,
                        cv::RotatedRect(cv::Point2f(r.x + (r.width - 1) * 0.5f, r.y + (r.height - 1) * 0.5f),
                                        cv::Size2f(float(r.width), float(r.height)), 0),
                        cv::Scalar(0), cv::FILLED);
        else
            cv::rectangle(mask, r & cv::Rect(0, 0, size.width, size.height), cv::Scalar(0), cv::FILLED);
    }
    return mask;
}

bool stored_search_options(const SearchOptionsState &state, const QString &app_path, int row,
                           OrvSearchOptions &options)
{
    const TemplateSearchSettings s = settings_of(state, row);
    options = OrvSearchOptions();
    if (!s.region.isEmpty())
        options.region = cv::Rect(s.region.x(), s.region.y(), s.region.width(), s.region.height());
    options.time_limit_ms = s.time_limit_ms;
    const QString path = template_mask_path(app_path, row);
    if (!QFileInfo::exists(path))
        return true;
    QString reason;
    options.mask = read_template_mask(path, &reason);
    if (options.mask.empty()) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("mask %1 refused: %2, not searched").arg(path, reason);
        return false;
    }
    return true;
}

RoiSelection option_drag(SearchOptionsState &state, bool &mouse_down, DisplayOverlay &overlay,
                         const PictureViewTransform &view)
{
    return {state.drag_rc, state.drag_camera, state.drag_on, mouse_down, state.drag_ok, state.drag_press, overlay,
            view};
}

} // namespace orv
