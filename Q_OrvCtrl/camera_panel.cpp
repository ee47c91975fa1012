#include "camera_panel.h"
#include "ui_q_orvctrl.h"

#include "ccameraset.h"
#include "info_line.h"
#include "input_validators.h"
#include "qcamerainterface.h"

#include <orv_log.h>

namespace orv {

namespace {

void say(QLabel *info, const char *utf8)
{
    show_info_line(info, QString::fromUtf8(utf8));
}

// The open does not send the saved exposure, so the two may differ.
void show_exposure_readout(QLabel *info, CameraDH &cam, const CCameraSet &set)
{
    const QString saved = QString::number(set.exp_time);
    double reported = 0.0;
    if (cam.get_exp_time(reported))
        show_info_line(info, QString::fromUtf8("相机曝光%1us，保存值%2us").arg(QString::number(reported, 'g', 10), saved));
    else
        show_info_line(info, QString::fromUtf8("保存曝光值%1us").arg(saved));
}

} // namespace

void show_camera_settings(Ui::Q_OrvCtrl &ui, const CCameraSet &set)
{
    ui.checkBox_cam_2_gray->setChecked(set.gray != 0);
    ui.comboBox_cam_filter->setCurrentIndex(set.filter_type);
    ui.lineEdit_cam_filter_para->setText(QString::number(set.filter_para));
    ui.checkBox_cam_trigger_on->setChecked(set.triger_mode_on != 0);
    ui.lineEdit_cam_exp->setText(QString::number(set.exp_time));
    ui.comboBox_cam_trigger_mode->setCurrentIndex(set.cam_mode);
    ui.lineEdit_cam_ip->setText(QString::fromStdString(set.ip_str));
}

void read_camera_settings(const Ui::Q_OrvCtrl &ui, CCameraSet &set)
{
    set.gray = ui.checkBox_cam_2_gray->isChecked() ? 1 : 0;
    set.filter_type = ui.comboBox_cam_filter->currentIndex();
    set.filter_para = ui.lineEdit_cam_filter_para->text().toInt(nullptr, 10);
    set.triger_mode_on = ui.checkBox_cam_trigger_on->isChecked() ? 1 : 0;
    set.exp_time = ui.lineEdit_cam_exp->text().toInt(nullptr, 10);
    set.cam_mode = ui.comboBox_cam_trigger_mode->currentIndex();
    set.ip_str = ui.lineEdit_cam_ip->text().toStdString();
}

void open_camera(Ui::Q_OrvCtrl &ui, CameraDH &cam, const CCameraSet &set, bool checked)
{
    if (cam.is_open()) {
        ui.pushButton_cam_open->setChecked(true);
        return;
    }
    if (!checked)
        return;
    if (cam.get_device_count() < 1) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("no camera found");
        say(ui.label_test_info, "未找到相机");
        ui.pushButton_cam_open->setChecked(false);
        return;
    }
    cam.open(set.ip_str, 0);
    cam.set_camera_para(Type_QC_Freerun, 0.0);
    cam.set_trigger_mode_on(set.triger_mode_on != 0);
    cam.set_trigger_mode(static_cast<eCamTriggerMode>(set.cam_mode));
    cam.start();
    // The driver has logged why the open failed.
    if (!cam.is_open()) {
        say(ui.label_test_info, "相机打开失败");
        ui.pushButton_cam_open->setChecked(false);
        return;
    }
    show_exposure_readout(ui.label_test_info, cam, set);
}

bool close_camera(Ui::Q_OrvCtrl &ui, CameraDH &cam)
{
    const bool was_open = cam.is_open();
    cam.close();
    ui.pushButton_cam_open->setChecked(false);
    return was_open;
}

void say_camera_closed(QLabel *info, bool was_open)
{
    say(info, was_open ? "相机已关闭" : "相机未打开");
}

void trigger_once(Ui::Q_OrvCtrl &ui, CameraDH &cam)
{
    const bool open = cam.is_open();
    cam.send_software_trigger_once();
    // An open camera answers with a frame; a closed one must say so.
    if (!open)
        say_camera_closed(ui.label_test_info, false);
}

// The validator keeps the exposure above 10 us.
void apply_exposure(Ui::Q_OrvCtrl &ui, CameraDH &cam, const CCameraSet &set)
{
    if (!fields_acceptable({ui.lineEdit_cam_exp}, ui.label_test_info))
        return;
    const int exposure = ui.lineEdit_cam_exp->text().toInt(nullptr, 10);
    if (!cam.is_open()) {
        say_camera_closed(ui.label_test_info, false);
        return;
    }
    if (!cam.set_exp_time(static_cast<double>(exposure))) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("exposure %1 refused by the camera").arg(exposure);
        show_info_line(ui.label_test_info, QString::fromUtf8("相机不接受曝光时间%1us").arg(exposure));
        return;
    }
    cam.send_software_trigger_once();
    show_exposure_readout(ui.label_test_info, cam, set);
}

bool camera_fields_acceptable(Ui::Q_OrvCtrl &ui)
{
    return fields_acceptable({ui.lineEdit_cam_exp, ui.lineEdit_cam_filter_para, ui.lineEdit_cam_ip}, ui.label_test_info);
}

void say_settings_saved(QLabel *info, bool saved)
{
    say(info, saved ? "相机设置已保存" : "相机设置保存失败");
}

} // namespace orv
