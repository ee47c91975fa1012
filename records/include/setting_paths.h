#pragma once
// Where the panel keeps its files: the directory "setting" beside the
// application, joined with "/" so the same code serves every platform.

#include "q_orvrecords_export.h"

#include <QString>

namespace orv {

Q_ORVRECORDS_EXPORT QString setting_dir(const QString &app_dir);
Q_ORVRECORDS_EXPORT QString sys_setting_path(const QString &app_dir);    // .../setting/sys_setting.xml
Q_ORVRECORDS_EXPORT QString template_list_path(const QString &app_dir);  // .../setting/orv_template_setting.xml
Q_ORVRECORDS_EXPORT QString template_journal_path(const QString &app_dir); // .../setting/orv_template_setting.journal
Q_ORVRECORDS_EXPORT QString template_bitmap_path(const QString &app_dir, int index); // .../setting/<index>.bmp
// The template's don't-care mask beside its bitmap: .../setting/<index>_mask.png
Q_ORVRECORDS_EXPORT QString template_mask_path(const QString &app_dir, int index);

} // namespace orv
