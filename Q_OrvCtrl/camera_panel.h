#pragma once
// The camera tab: its fields and the settings record, and its buttons'
// commands on the driver. Each command says on the info line what came of
// it; a closed camera says so instead of doing nothing. The commands return
// the refusal they showed (empty when the camera did what was asked), which
// the panel's host slots hand on.

#include <QString>

#include <functional>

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
QString open_camera(Ui::Q_OrvCtrl &ui, CameraDH &cam, const CCameraSet &set, bool checked);
// One attempt of the automatic reconnection: finds and opens the camera
// with `set`'s trigger settings; true when it streams again. Says nothing:
// the picture's status line counts the attempts. `wanted` is asked after
// each wait on the camera: false (closed by hand meanwhile) ends the
// attempt with the camera closed.
bool reconnect_camera(CameraDH &cam, const CCameraSet &set, const std::function<bool()> &wanted);
// The reconnected camera: 打开 is down and the info line says what the
// camera does again.
void say_camera_reconnected(Ui::Q_OrvCtrl &ui, CameraDH &cam);
// 关闭: true when the camera was open.
bool close_camera(Ui::Q_OrvCtrl &ui, CameraDH &cam);
// `was_open`: the camera was open, or lost and being tried again.
void say_camera_closed(QLabel *info, bool was_open);
// 软触发一次.
QString trigger_once(Ui::Q_OrvCtrl &ui, CameraDH &cam);
// 设置: sends the tab's exposure and takes a picture with it.
QString apply_exposure(Ui::Q_OrvCtrl &ui, CameraDH &cam, const CCameraSet &set);
// A host's exposure in microseconds (above 10, as the field takes) and
// gain in dB: sent, read back and shown as the 设置 button shows them.
QString set_exposure(QLabel *info, CameraDH &cam, const CCameraSet &set, int microseconds);
QString set_gain(QLabel *info, CameraDH &cam, double gain_db);
// 触发模式 or 触发方式 changed: an open camera takes the tab's two trigger
// settings at once, in the order the open sends them, and the info line
// says what the camera now does. A closed camera takes them at the next
// open, from the saved settings.
void apply_trigger_settings(Ui::Q_OrvCtrl &ui, CameraDH &cam);
// What the camera now does, as the info line says it.
QString trigger_readout(CameraDH &cam);
// The camera was lost: the info line says so and 打开 comes up.
void say_camera_lost(Ui::Q_OrvCtrl &ui);
// 保存设置's fields are acceptable; otherwise the info line names the first
// that is not.
bool camera_fields_acceptable(Ui::Q_OrvCtrl &ui);
void say_settings_saved(QLabel *info, bool saved);

} // namespace orv
