/*
 * Moves a template's parameters between the learning page and its record, and saves or tries out
 * what was learnt. Saving goes from the button through save_learning_page, which checks the
 * fields, cuts the selection, checks the positioning feature and only then changes the stored
 * template; its callbacks supply the cut, the mask and the engine's check from the panel. The
 * learning subject holds the page's own template, and its row and record, not the current
 * selection, decide what is overwritten. A trial search builds its record from the page too but
 * stores nothing.
 */
#include "template_learning.h"
#include "ui_q_orvctrl.h"

#include "ctemplateproperty.h"
#include "display_overlay.h"
#include "feature_reasons.h"
#include "frame_display.h"
#include "grey_image.h"
#include "info_line.h"
#include "input_validators.h"
#include "panel_menus.h"
#include "q_orvctrl.h"
#include "q_orvprocess.h"
#include "roi_selection.h"
#include "saturating_int.h"
#include "search_options_panel.h"
#include "search_outcome.h"
#include "setting_paths.h"
#include "storage_document.h"
#include "template_files.h"
#include "template_list_editor.h"
#include "template_list_view.h"

#include <orv_log.h>

#include <QCoreApplication>

namespace orv {

namespace {

// Gives -1 when nothing is selected, as an invalid QModelIndex has row -1.
int selected_row(const Ui::Q_OrvCtrl &ui)
{
    return ui.listView_temp->currentIndex().row();
}

void say(QLabel *info, const char *utf8)
{
    show_info_line(info, QString::fromUtf8(utf8));
}

} // namespace

// The page shows one number for each range, its distance below 100: degree_start 70 appears as 30.
// degree_end and scale_end are not shown; read_learning_page derives them again.
void show_learning_page(Ui::Q_OrvCtrl &ui, const CTemplateProperty &rec)
{
    ui.lineEdit_learn_name->setText(QString::fromStdString(rec.name));
    // The index is converted straight to and from eTemplateCenType, so the box's items must stay
    // in the order of the enum's values.
    ui.comboBox_learn_pos_mode->setCurrentIndex(rec.cen_type);
    ui.lineEdit_learn_thresh->setText(QString::number(rec.grad_th));
    ui.lineEdit_learn_free->setText(QString::number(saturating_sub(100, rec.degree_start)));
    ui.lineEdit_learn_scale->setText(QString::number(saturating_sub(100, rec.scale_start)));
    ui.checkBox_learn_positive->setChecked(rec.positive != 0);
}

void read_learning_page(const Ui::Q_OrvCtrl &ui, CTemplateProperty &rec)
{
    rec.name = ui.lineEdit_learn_name->text().toStdString();
    rec.cen_type = static_cast<eTemplateCenType>(ui.comboBox_learn_pos_mode->currentIndex());
    rec.grad_th = ui.lineEdit_learn_thresh->text().toInt(nullptr, 10);
    const int degree = ui.lineEdit_learn_free->text().toInt(nullptr, 10);
    // The field is a half-width around 100: 30 gives 70 to 130. Text that is no number reads as 0
    // and gives 100 to 100.
    rec.degree_start = saturating_sub(100, degree);
    rec.degree_end = saturating_add(100, degree);
    const int scale = ui.lineEdit_learn_scale->text().toInt(nullptr, 10);
    rec.scale_start = saturating_sub(100, scale);
    rec.scale_end = saturating_add(100, scale);
    rec.positive = ui.checkBox_learn_positive->isChecked() ? 1 : 0;
}

CTemplateProperty learning_page_record(const Ui::Q_OrvCtrl &ui, const QList<CTemplateProperty> &list)
{
    const int row = selected_row(ui);
    // Starts from the selected entry, so fields the page does not show keep their stored values;
    // without a selection they keep the defaults of a new record.
    CTemplateProperty rec = row >= 0 && row < list.size() ? list[row] : CTemplateProperty();
    read_learning_page(ui, rec);
    return rec;
}

void open_learning_page(Ui::Q_OrvCtrl &ui)
{
    // This enables the page without switching to it.
    if (selected_row(ui) >= 0)
        ui.tabWidget_ctrl->setTabEnabled(1, true);
    else
        show_select_notice();
}

void close_learning_page(Ui::Q_OrvCtrl &ui)
{
    ui.lineEdit_learn_name->clear();
    // Page 1 is left before it is disabled, so page 0 comes up and not a tab of Qt's choosing.
    if (ui.tabWidget_ctrl->currentIndex() == 1)
        ui.tabWidget_ctrl->setCurrentIndex(0);
    ui.tabWidget_ctrl->setTabEnabled(1, false);
}

// Nothing is stored before save_learnt_template, so the earlier refusals leave list, files and
// subject as they were. Saved means subject now matches the list; Reloaded means the edits were
// not stored and list was read again from its file.
LearningSave save_learning_page(Ui::Q_OrvCtrl &ui, QList<CTemplateProperty> &list,
                                QList<TemplateSearchSettings> &settings, const QString &app_path,
                                LearningPageSubject &subject, const std::function<cv::Mat()> &cut,
                                const std::function<cv::Mat(cv::Size)> &mask, const FeatureCheck &has_feature)
{
    if (!fields_acceptable({ui.lineEdit_learn_thresh, ui.lineEdit_learn_free, ui.lineEdit_learn_scale},
                           ui.label_test_info))
        return LearningSave::Refused;
    const cv::Mat img = cut();
    // A cut of fewer than two rows counts as no picture: the save then passes empty images, stores
    // the parameters alone and leaves the bitmap as it was.
    const bool has_picture = img.rows >= 2;
    if (!has_picture)
        qCDebug(orv_log_panel).noquote() << QStringLiteral("write_template_img fail");
    // With no row selected nothing is saved; otherwise the page's own
    // template, wherever the selection went.
    if (subject.row < 0 || selected_row(ui) < 0) {
        say(ui.label_test_info, "未选择模板，未保存");
        return LearningSave::Refused;
    }
    // Based on the record the page holds, not on the list entry, so values the page does not show
    // are carried along, and subject.record stays unedited for the save to compare with.
    CTemplateProperty learnt = subject.record;
    read_learning_page(ui, learnt);
    // A template that was never learnt has nothing to check yet.
    const cv::Mat temp = has_picture ? grey_image(img) : read_template_img(template_bitmap_path(app_path, subject.row));
    // The stored bitmap takes the cut's place when there is none, so a change of the positioning
    // mode alone is checked as well.
    if (!temp.empty() && !has_feature(temp, learnt)) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("template %1 not saved: cen_type %2 finds no feature")
                                                .arg(subject.row)
                                                .arg(int(learnt.cen_type));
        show_info_line(ui.label_test_info, feature_missing_text(learnt.cen_type) + QString::fromUtf8("，未保存"));
        return LearningSave::Refused;
    }
    QString reason;
    const TemplateEdit result = save_learnt_template(list, settings, app_path, subject.row, subject.record, learnt,
                                                     has_picture ? grey_image(img) : cv::Mat(),
                                                     has_picture ? mask(img.size()) : cv::Mat(), &reason,
                                                     &subject.files);
    const QString name = QString::fromStdString(learnt.name);
    switch (result) {
    case TemplateEdit::Done:
        // Without this refresh a second save from the same page would hand over the record and
        // fingerprint from before this one.
        subject.record = list[subject.row];
        subject.files = template_files_fingerprint(app_path, subject.row);
        qCDebug(orv_log_panel).noquote() << QCoreApplication::translate("Q_OrvCtrl", "write_template_pro_list ok\n");
        say(ui.label_test_info, has_picture ? "模板已保存" : "模板参数已保存，无选区，图像未更新");
        return LearningSave::Saved;
    case TemplateEdit::BadName:
        qCDebug(orv_log_panel).noquote()
            << QStringLiteral("template name of %1 bytes refused: the list file keeps at most %2, "
                              "without control characters or enclosing double quotes")
                   .arg(learnt.name.size())
                   .arg(kMaxTextBytes);
        say(ui.label_test_info, "模板名称无效，未保存");
        return LearningSave::Refused;
    case TemplateEdit::BitmapSaveFailed:
        qCDebug(orv_log_panel).noquote() << QStringLiteral("write_template_img %1 not saved, template list unchanged")
                                                .arg(template_bitmap_path(app_path, subject.row));
        say(ui.label_test_info, "模板图像保存失败，模板未更新");
        return LearningSave::Refused;
    case TemplateEdit::MaskSaveFailed:
        qCDebug(orv_log_panel).noquote() << QStringLiteral("template mask %1 not saved, template list unchanged")
                                                .arg(template_mask_path(app_path, subject.row));
        say(ui.label_test_info, "屏蔽区域保存失败，模板未更新");
        return LearningSave::Refused;
    case TemplateEdit::SaveFailed:
        qCDebug(orv_log_panel).noquote() << QCoreApplication::translate("Q_OrvCtrl", "write_template_pro_list open error\n");
        say(ui.label_test_info, "模板列表保存失败");
        return LearningSave::Refused;
    default:
        break;
    }
    // After RecordChanged the stored name is shown, since the one typed on the page may already
    // differ from it.
    const QString refusal = template_edit_text(result, result == TemplateEdit::RecordChanged
                                                           ? QString::fromStdString(subject.record.name)
                                                           : name,
                                               app_path, reason);
    qCDebug(orv_log_panel).noquote() << QStringLiteral("learning save refused: %1").arg(refusal);
    show_info_line(ui.label_test_info, refusal);
    if (result != TemplateEdit::ListChanged)
        return LearningSave::Refused;
    read_template_pro_list(list, settings, template_list_path(app_path));
    return LearningSave::Reloaded;
}

// rec and index are written only on success; on false they keep what the caller put in.
bool selected_template(const Ui::Q_OrvCtrl &ui, const QList<CTemplateProperty> &list, CTemplateProperty &rec,
                       int &index)
{
    const int row = selected_row(ui);
    if (row < 0) {
        qCDebug(orv_log_panel).noquote() << Q_OrvCtrl::tr("get_temp_property_index ind<0\n");
        return false;
    }
    if (row < list.size()) {
        rec = list[row];
        index = row;
        qCDebug(orv_log_panel).noquote() << Q_OrvCtrl::tr("get_temp_property_index ok\n");
        return true;
    }
    qCDebug(orv_log_panel).noquote() << Q_OrvCtrl::tr("get_temp_property_index size<ind\n");
    return false;
}

} // namespace orv

// ---- the panel's members for this job ----

void Q_OrvCtrl::show_temp_property(CTemplateProperty &rec)
{
    orv::show_learning_page(*ui, rec);
}

void Q_OrvCtrl::get_temp_property_from_tab(CTemplateProperty &rec)
{
    orv::read_learning_page(*ui, rec);
}

// img is left as it was when no selection can be cut, so callers pass an empty image to tell the
// two cases apart.
void Q_OrvCtrl::get_temp_img_from_learn_tab(cv::Mat &img)
{
    const cv::Mat cut = orv::cut_selection(m_roi_ok, m_roi_rc, m_roi_cam, m_mat_img);
    if (!cut.empty())
        img = cut;
}

bool Q_OrvCtrl::get_temp_property_index(CTemplateProperty &rec, int &index)
{
    return orv::selected_template(*ui, m_temp_list, rec, index);
}

void Q_OrvCtrl::on_pushButton_temp_learn_clicked()
{
    orv::open_learning_page(*ui);
}

// A trial search: the ROI cut as the save would cut it, with the page's
// parameters; nothing is stored.
void Q_OrvCtrl::on_pushButton_learn_test_clicked()
{
    CTemplateProperty rec = orv::learning_page_record(*ui, m_temp_list);
    cv::Mat cut;
    get_temp_img_from_learn_tab(cut);
    cv::Mat temp = orv::grey_image(cut);
    const int row = ui->listView_temp->currentIndex().row();
    // The trial looks at the whole picture, with the areas ignored so far.
    OrvSearchOptions options;
    options.time_limit_ms = orv::settings_of(*m_options, row).time_limit_ms;
    options.mask = orv::mask_from_shapes(m_options->mask_shapes, m_roi_cam, temp.size());
    // An empty cut goes in as an empty template and is reported as no_roi, or as no_picture when
    // there is no camera image either.
    search_template(temp, rec, options, orv::SearchFailure::no_roi, -1);
}

void Q_OrvCtrl::on_pushButton_learn_save_clicked()
{
    const auto cut = [this] {
        cv::Mat img;
        get_temp_img_from_learn_tab(img);
        return img;
    };
    const auto mask = [this](cv::Size size) {
        return orv::mask_from_shapes(m_options->mask_shapes, m_roi_cam, size);
    };
    const auto has_feature = [this](const cv::Mat &temp, const CTemplateProperty &rec) {
        // The local copies can be passed where non-const arguments are wanted, and changes to r
        // stay out of the caller's record; t shares its pixels with temp.
        cv::Mat t = temp;
        CTemplateProperty r = rec;
        return m_process->q_has_feature(t, r);
    };
    const orv::LearningSave saved = orv::save_learning_page(*ui, m_temp_list, m_options->settings, m_app_path,
                                                            *m_learning_subject, cut, mask, has_feature);
    if (saved == orv::LearningSave::Refused)
        return;
    // The list shows what the files hold at once, its row still selected.
    const int row = ui->listView_temp->currentIndex().row();
    orv::show_read_template_list(template_list_view(), m_temp_list);
    if (const QAbstractItemModel *model = ui->listView_temp->model())
        ui->listView_temp->setCurrentIndex(model->index(row, 0));
    // After a reload the edits were not stored, so the selection and the ignored areas are left on
    // the picture for another attempt.
    if (saved == orv::LearningSave::Reloaded)
        return;
    m_overlay->hide_roi();
    // Clears the drawn areas only; m_options->mask_shapes is not changed here.
    m_overlay->show_mask_shapes({});
    orv::refresh_display(frame_display());
}
