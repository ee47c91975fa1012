/*
 * Keeps each template's search region and time limit, and collects the areas to ignore in the ROI
 * being learnt. A drag for either is armed here, followed by the mouse handlers through
 * option_selection(), and handed to finish_option_drag, which stores a region or appends a shape.
 * Both settings are saved through store_search_settings, while the shapes stay in memory until
 * they are cleared or turned into a mask. Panel methods that return a string give an empty one for
 * success and otherwise the message for the operator.
 */
#include "search_options_panel.h"
#include "ui_q_orvctrl.h"

#include "display_overlay.h"
#include "frame_display.h"
#include "info_line.h"
#include "q_orvctrl.h"
#include "roi_selection.h"
#include "setting_paths.h"
#include "template_files.h"
#include "template_list_editor.h"
#include "template_list_view.h"

#include <orv_log.h>

#include <QFileInfo>
#include <opencv2/imgproc.hpp>


namespace orv {

TemplateSearchSettings settings_of(const SearchOptionsState &state, int row)
{
    // A row of -1, meaning no selection, also yields the defaults, so callers may pass the list's
    // current row unchecked.
    return row >= 0 && row < state.settings.size() ? state.settings[row] : TemplateSearchSettings();
}

cv::Mat mask_from_shapes(const QVector<DisplayOverlay::MaskShape> &shapes, const QRect &roi, cv::Size size)
{
    if (shapes.isEmpty() || size.empty())
        return cv::Mat();
    cv::Mat mask(size, CV_8U, cv::Scalar(255));
    for (const DisplayOverlay::MaskShape &shape : shapes) {
        // From camera pixels to the template's own: a shape at (120,90) in an ROI at (100,80)
        // lands at (20,10).
        const QRect at = shape.rect.translated(-roi.topLeft());
        const cv::Rect r(at.x(), at.y(), at.width(), at.height());
        // The ellipse is centred on pixel centres: x 20 and width 11 give 25, reaching from 20 to
        // 30. It is drawn whole and cut off by the matrix edge, as trimming its box first would
        // change its curve; a rectangle can be trimmed beforehand.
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
    // Starts from the defaults, so nothing from the caller's earlier search remains. An empty
    // region keeps the default one.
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
        // The region and time limit are already filled in at this point, so the options look
        // usable; the caller must go by the return value.
        return false;
    }
    return true;
}

RoiSelection option_drag(SearchOptionsState &state, bool &mouse_down, DisplayOverlay &overlay,
                         const PictureViewTransform &view)
{
    // The order follows RoiSelection's fields. Three of them are bool references, so a swap would
    // compile and mix up the flags. The result refers to `state` and must not outlive it.
    return {state.drag_rc, state.drag_camera, state.drag_on, mouse_down, state.drag_ok, state.drag_press, overlay,
            view};
}

} // namespace orv

// ---- the panel's members for this job ----

QString Q_OrvCtrl::arm_search_region()
{
    const int row = ui->listView_temp->currentIndex().row();
    if (row < 0 || row >= m_temp_list.size())
        return QString::fromUtf8("请选择对象");
    m_options->armed = orv::OptionDrag::search_region;
    // Read before arm_selection, which hides the ROI on the overlay.
    m_options->roi_was_shown = m_overlay->roi_shown();
    orv::arm_selection(option_selection());
    orv::show_info_line(ui->label_test_info, QString::fromUtf8("拖动鼠标选择搜索区域"));
    return QString();
}

QString Q_OrvCtrl::set_search_region(int row, const QRect &region)
{
    orv::TemplateSearchSettings next = orv::settings_of(*m_options, row);
    // Each empty rectangle becomes the same null one, so that a cleared region compares equal
    // however it was given.
    next.region = region.isEmpty() ? QRect() : region;
    // A region is refused if the storable form would differ from it, rather than being stored
    // altered.
    if (orv::storable_search_settings(next) != next)
        return QString::fromUtf8("搜索区域无效");
    const QString refusal = store_search_settings(row, next);
    if (!refusal.isEmpty())
        return refusal;
    qCDebug(orv_log_panel).noquote() << QStringLiteral("set_search_region %1: %2,%3 %4 x %5")
                                            .arg(row)
                                            .arg(region.x())
                                            .arg(region.y())
                                            .arg(region.width())
                                            .arg(region.height());
    // Has to follow the store, since it reads the saved settings. It shows the selected row's
    // region, which need not be that of `row`.
    show_selected_region();
    orv::refresh_display(frame_display());
    // Said also when nothing was drawn before, so that the click shows.
    orv::show_info_line(ui->label_test_info, QString::fromUtf8(region.isEmpty() ? "搜索区域已清除" : "搜索区域已保存"));
    return QString();
}

QString Q_OrvCtrl::set_time_limit(int row, int ms)
{
    // Both ends are allowed, 0 included.
    if (ms < 0 || ms > orv::kMaxTimeLimitMs)
        return QString::fromUtf8("时间限制应在 0 到 %1 毫秒之间").arg(orv::kMaxTimeLimitMs);
    // Edits a copy of the row's settings, so the region is saved back unchanged along with the new
    // limit.
    orv::TemplateSearchSettings next = orv::settings_of(*m_options, row);
    next.time_limit_ms = ms;
    return store_search_settings(row, next);
}

QString Q_OrvCtrl::store_search_settings(int row, const orv::TemplateSearchSettings &settings)
{
    // This check is what stops a bad row for both setters: settings_of gives them defaults for it
    // without complaint.
    if (row < 0 || row >= m_temp_list.size())
        return QString::fromUtf8("请选择对象");
    const int current = ui->listView_temp->currentIndex().row();
    const orv::TemplateEdit result =
        orv::set_template_search_settings(m_temp_list, m_options->settings, m_app_path, row, settings);
    return orv::finish_template_edit(template_list_view(), m_temp_list, m_options->settings, m_app_path,
                                     "store_search_settings", result, QString(), current);
}

QString Q_OrvCtrl::arm_mask_shape(bool ellipse)
{
    // Shapes are cut to the ROI when the drag ends, so a finished ROI has to exist first.
    if (ui->tabWidget_ctrl->currentIndex() != 1 || !m_roi_ok || m_roi_rc.isEmpty())
        return QString::fromUtf8("请先在模板学习页选择ROI");
    m_options->armed = ellipse ? orv::OptionDrag::mask_ellipse : orv::OptionDrag::mask_rectangle;
    orv::arm_selection(option_selection());
    // The ROI stays on the picture while the area is dragged over it.
    m_overlay->show_roi(m_roi_cam);
    // Set outright, not read from the overlay as for a search region, so the ROI comes back after
    // the drag even if it was hidden before.
    m_options->roi_was_shown = true;
    orv::show_info_line(ui->label_test_info, QString::fromUtf8("拖动鼠标选择屏蔽区域"));
    return QString();
}

void Q_OrvCtrl::clear_mask_shapes()
{
    m_options->mask_shapes.clear();
    m_overlay->show_mask_shapes({});
    orv::refresh_display(frame_display());
    orv::show_info_line(ui->label_test_info, QString::fromUtf8("屏蔽区域已清除"));
}

int Q_OrvCtrl::selected_row() const
{
    return ui->listView_temp->currentIndex().row();
}

QRect Q_OrvCtrl::search_region(int row) const
{
    return orv::settings_of(*m_options, row).region;
}

int Q_OrvCtrl::time_limit(int row) const
{
    return orv::settings_of(*m_options, row).time_limit_ms;
}

// Only updates the overlay; the result tells the caller whether a redraw is due. With no row
// selected the region is empty and the old one goes away.
bool Q_OrvCtrl::show_selected_region()
{
    const int row = ui->listView_temp->currentIndex().row();
    const QRect shown = orv::settings_of(*m_options, row).region;
    if (shown == m_overlay->search_region())
        return false;
    m_overlay->show_search_region(shown);
    return true;
}

void Q_OrvCtrl::finish_option_drag()
{
    // Copied before disarming, because the branches below still need to know what the drag was
    // for.
    const orv::OptionDrag armed = m_options->armed;
    m_options->armed = orv::OptionDrag::none;
    // The drag was drawn where the ROI is; the ROI comes back if it was up
    // (a saved one stays off).
    if (m_roi_ok && m_options->roi_was_shown)
        m_overlay->show_roi(m_roi_cam);
    else
        m_overlay->hide_roi();
    if (m_options->drag_ok) {
        if (armed == orv::OptionDrag::search_region) {
            // finish_selection lowers drag_ok for an empty rectangle, so a drag cannot clear the
            // stored region by accident. On success set_search_region has already written the info
            // line.
            const QString refusal = set_search_region(ui->listView_temp->currentIndex().row(),
                                                      m_options->drag_camera);
            if (!refusal.isEmpty())
                orv::show_info_line(ui->label_test_info, refusal);
        } else {
            // Only the part over the ROI counts: with an ROI from x 100 to 199, a drag from 150 to
            // 249 leaves 150 to 199. A drag wholly outside adds nothing.
            const QRect inside = m_options->drag_camera & m_roi_cam;
            if (!inside.isEmpty())
                m_options->mask_shapes.append({inside, armed == orv::OptionDrag::mask_ellipse});
            m_overlay->show_mask_shapes(m_options->mask_shapes);
        }
    }
    orv::refresh_display(frame_display());
}
