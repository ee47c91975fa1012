#pragma once
// The learning page: a template's parameters in its fields, and 保存, which
// stores the selected template with the page's parameters and the picture
// cut from the selection. The page shows the deviation d of a range that
// the record holds as 100 - d to 100 + d.

#include "panel_ui.h"
#include "template_search_settings.h"

#include <QList>
#include <QString>
#include <opencv2/core.hpp>

#include <functional>

struct CTemplateProperty;

namespace orv {

// A record's parameters into the page's fields, and the fields back.
void show_learning_page(Ui::Q_OrvCtrl &ui, const CTemplateProperty &rec);
void read_learning_page(const Ui::Q_OrvCtrl &ui, CTemplateProperty &rec);

// The selected template's record, or a default one when none is selected,
// with the page's parameters.
CTemplateProperty learning_page_record(const Ui::Q_OrvCtrl &ui, const QList<CTemplateProperty> &list);

// 学习: the learning page opens for a selected template.
void open_learning_page(Ui::Q_OrvCtrl &ui);

// Whether a grey template holds what the record's positioning mode
// measures (Q_OrvProcess::q_has_feature).
using FeatureCheck = std::function<bool(const cv::Mat &temp, const CTemplateProperty &rec)>;

// 保存. The bitmap `cut()` gives is saved before the list, then its mask
// (`mask(size)`, empty for none: a mask left from before is removed), and
// the record changes only once both are saved: a template never searches
// with a picture or mask it was not learnt with. A name the list file
// could not keep is refused up front, and so is a positioning mode whose
// feature the template lacks (the new picture, or without one the stored
// bitmap), the info line naming the mode and what is missing; nothing is
// written then. The list file keeps `settings`. True when the list was
// written (or its writing failed) and the info line says so; false when a
// refusal stopped the save.
bool save_learning_page(Ui::Q_OrvCtrl &ui, QList<CTemplateProperty> &list,
                        const QList<TemplateSearchSettings> &settings, const QString &app_path,
                        const std::function<cv::Mat()> &cut, const std::function<cv::Mat(cv::Size)> &mask,
                        const FeatureCheck &has_feature);

// The selected template's record and row; false, with a line, when no row
// or one past the list is selected.
bool selected_template(const Ui::Q_OrvCtrl &ui, const QList<CTemplateProperty> &list, CTemplateProperty &rec,
                       int &index);

} // namespace orv
