#pragma once
// The camera tab: its fields and the settings record, and its buttons'
// commands on the driver. Each command says on the info line what came of
// it; a closed camera says so instead of doing nothing.

#include "panel_ui.h"

class CameraDH;
class QLabel;
struct CCameraSet;

namespace orv {

// The seven settings into the tab's controls and back, in the tab's order.
void show_camera_settings(Ui::Q_OrvCtrl &ui, const CCameraSet &set);
void read_camera_settings(const Ui::Q_OrvCtrl &ui, CCameraSet &set);

// 打开 (`checked`: the button went down): opens and starts the camera with
// the saved trigger settings. The open button stays down exactly while the
// driver holds the camera: only 关闭 lets it go.
void open_camera(Ui::Q_OrvCtrl &ui, CameraDH &cam, const CCameraSet &set, bool checked);
// 关闭: true when the camera was open.
bool close_camera(Ui::Q_OrvCtrl &ui, CameraDH &cam);
void say_camera_closed(QLabel *info, bool was_open);
// 软触发一次.
void trigger_once(Ui::Q_OrvCtrl &ui, CameraDH &cam);
// 设置: sends the tab's exposure and takes a picture with it.
void apply_exposure(Ui::Q_OrvCtrl &ui, CameraDH &cam, const CCameraSet &set);
// 保存设置's fields are acceptable; otherwise the info line names the first
// that is not.
bool camera_fields_acceptable(Ui::Q_OrvCtrl &ui);
void say_settings_saved(QLabel *info, bool saved);

} // namespace orv
