#pragma once
// The learning page: a template's parameters in its fields, and 保存, which
// stores the selected template with the page's parameters and the picture
// cut from the selection. The page shows the deviation d of a range that
// the record holds as 100 - d to 100 + d.

#include <QList>
#include <QString>
#include <opencv2/core.hpp>

#include <functional>

struct CTemplateProperty;

namespace Ui {
class Q_OrvCtrl;
}

namespace orv {

// A record's parameters into the page's fields, and the fields back.
void show_learning_page(Ui::Q_OrvCtrl &ui, const CTemplateProperty &rec);
void read_learning_page(const Ui::Q_OrvCtrl &ui, CTemplateProperty &rec);

// The selected template's record, or a default one when none is selected,
// with the page's parameters.
CTemplateProperty learning_page_record(const Ui::Q_OrvCtrl &ui, const QList<CTemplateProperty> &list);

// 学习: the learning page opens for a selected template.
void open_learning_page(Ui::Q_OrvCtrl &ui);

// 保存. The bitmap `cut()` gives is saved before the list, and the record
// changes only once its bitmap is saved: a template never searches with a
// picture it was not learnt from. A name the list file could not keep is
// refused up front. True when the list was written (or its writing failed)
// and the info line says so; false when a refusal stopped the save.
bool save_learning_page(Ui::Q_OrvCtrl &ui, QList<CTemplateProperty> &list, const QString &app_path,
                        const std::function<cv::Mat()> &cut);

// The selected template's record and row; false, with a line, when no row
// or one past the list is selected.
bool selected_template(const Ui::Q_OrvCtrl &ui, const QList<CTemplateProperty> &list, CTemplateProperty &rec,
                       int &index);

} // namespace orv
