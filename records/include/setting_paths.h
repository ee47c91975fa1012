#pragma once
// Where the panel keeps its files: the directory that the environment
// variable ORV_SETTING_DIR names, for hosts whose application directory is
// not writable (an installed program); without it, the directory "setting"
// beside the application. Paths are joined with "/" so the same code
// serves every platform. The variable is read at each call: a host sets it
// once for the process, before it creates a panel, and leaves it set.

#include "q_orvrecords_export.h"

#include <QString>

namespace orv {

constexpr const char *kSettingDirVariable = "ORV_SETTING_DIR";

Q_ORVRECORDS_EXPORT QString setting_dir(const QString &app_dir);
Q_ORVRECORDS_EXPORT QString sys_setting_path(const QString &app_dir);    // .../setting/sys_setting.xml
Q_ORVRECORDS_EXPORT QString template_list_path(const QString &app_dir);  // .../setting/orv_template_setting.xml
Q_ORVRECORDS_EXPORT QString template_journal_path(const QString &app_dir); // .../setting/orv_template_setting.journal
Q_ORVRECORDS_EXPORT QString template_bitmap_path(const QString &app_dir, int index); // .../setting/<index>.bmp
// The template's don't-care mask beside its bitmap: .../setting/<index>_mask.png
Q_ORVRECORDS_EXPORT QString template_mask_path(const QString &app_dir, int index);

} // namespace orv
