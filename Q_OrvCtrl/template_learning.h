#pragma once
// The learning page: a template's parameters in its fields, and 保存, which
// stores the selected template with the page's parameters and the picture
// cut from the selection. The page shows the deviation d of a range that
// the record holds as 100 - d to 100 + d.

#include "ctemplateproperty.h"
#include "panel_ui.h"
#include "template_search_settings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <opencv2/core.hpp>

#include <functional>

namespace orv {

// A record's parameters into the page's fields, and the fields back.
void show_learning_page(Ui::Q_OrvCtrl &ui, const CTemplateProperty &rec);
void read_learning_page(const Ui::Q_OrvCtrl &ui, CTemplateProperty &rec);

// The selected template's record, or a default one when none is selected,
// with the page's parameters.
CTemplateProperty learning_page_record(const Ui::Q_OrvCtrl &ui, const QList<CTemplateProperty> &list);

// 学习: the learning page opens for a selected template.
void open_learning_page(Ui::Q_OrvCtrl &ui);
// The page shows no template's name any more and is closed (page 0 then
// becomes current), as before 学习.
void close_learning_page(Ui::Q_OrvCtrl &ui);

// Whether a grey template holds what the record's positioning mode
// measures (Q_OrvProcess::q_has_feature).
using FeatureCheck = std::function<bool(const cv::Mat &temp, const CTemplateProperty &rec)>;

// The template whose record the page shows: its row, and the record as it
// was when shown. The host may rename, add or remove templates meanwhile;
// 保存 writes only to this record.
struct LearningPageSubject
{
    int row = -1;
    CTemplateProperty record;
    // Its bitmap and mask when shown: another panel on the same files may
    // save the template meanwhile, and that save is not to be written over.
    QByteArray files;
};

// How 保存 ended: refused with the files and the list as they were; saved;
// or refused because the list file changed since it was read, `list` and
// `settings` then reloaded from it.
enum class LearningSave { Refused, Saved, Reloaded };

// 保存: the subject's record with the page's parameters, the bitmap `cut()`
// gives and its mask (`mask(size)`, empty for none: a mask left from
// before is removed), saved as one change (template_list_editor.h), so that
// a template never searches with a picture or mask it was not learnt with;
// the list file keeps `settings`. Refused, no file changed, when the
// subject's record changed underneath, when the name is empty, another
// template's or one the list file cannot keep (the texts of 新建模板 and
// 重命名), when the picture reader would refuse the bitmap, or when the
// positioning mode's feature is missing from the template (the new
// picture, or without one the stored bitmap; the info line names the mode
// and what is missing). Once saved the subject is the saved record. The
// info line says what happened.
LearningSave save_learning_page(Ui::Q_OrvCtrl &ui, QList<CTemplateProperty> &list,
                                QList<TemplateSearchSettings> &settings, const QString &app_path,
                                LearningPageSubject &subject, const std::function<cv::Mat()> &cut,
                                const std::function<cv::Mat(cv::Size)> &mask, const FeatureCheck &has_feature);

// The selected template's record and row; false, with a line, when no row
// or one past the list is selected.
bool selected_template(const Ui::Q_OrvCtrl &ui, const QList<CTemplateProperty> &list, CTemplateProperty &rec,
                       int &index);

} // namespace orv
