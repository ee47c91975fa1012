#include "camera_panel.h"
#include "ui_q_orvctrl.h"

#include "camera_reconnect.h"
#include "camera_state.h"
#include "ccameraset.h"
#include "frame_display.h"
#include "info_line.h"
#include "input_validators.h"
#include "picture_status_line.h"
#include "q_orvctrl.h"
#include "qcamerainterface.h"
#include "setting_paths.h"

#include <orv_log.h>

#include <QEvent>
#include <QTimer>

#include <cmath>

namespace {

// How often a deletion held back looks whether the camera call is over.
constexpr int kDeleteRetryMs = 50;

} // namespace

namespace orv {

namespace {

QString say(QLabel *info, const char *utf8)
{
    const QString text = QString::fromUtf8(utf8);
    show_info_line(info, text);
    return text;
}

constexpr int kMinExposureUs = 11;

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

// The saved trigger settings, then the start: in the order the camera
// expects them after an open.
void start_with(CameraDH &cam, const CCameraSet &set)
{
    cam.set_camera_para(Type_QC_Freerun, 0.0);
    cam.set_trigger_mode_on(set.triger_mode_on != 0);
    cam.set_trigger_mode(static_cast<eCamTriggerMode>(set.cam_mode));
    cam.start();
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

QString open_camera(Ui::Q_OrvCtrl &ui, CameraDH &cam, const CCameraSet &set, bool checked)
{
    if (cam.is_open()) {
        ui.pushButton_cam_open->setChecked(true);
        return QString();
    }
    if (!checked)
        return QString();
    // The open's own list says whether there is a camera: a second refresh
    // before it would cost a discovery's time (a second on a network).
    cam.open(set.ip_str, 0);
    if (!cam.listed_at_open()) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("no camera found");
        ui.pushButton_cam_open->setChecked(false);
        return say(ui.label_test_info, "未找到相机");
    }
    start_with(cam, set);
    // The driver has logged why the open failed.
    if (!cam.is_open()) {
        ui.pushButton_cam_open->setChecked(false);
        return say(ui.label_test_info, "相机打开失败");
    }
    show_exposure_readout(ui.label_test_info, cam, set);
    return QString();
}

bool reconnect_camera(CameraDH &cam, const CCameraSet &set, const std::function<bool()> &wanted)
{
    if (cam.is_open())
        return true;
    // One discovery per attempt: the open's own list finds the camera or not.
    cam.open(set.ip_str, 0);
    if (cam.is_open() && wanted())
        start_with(cam, set);
    if (!wanted()) {
        cam.close();
        return false;
    }
    return cam.is_open();
}

void say_camera_reconnected(Ui::Q_OrvCtrl &ui, CameraDH &cam)
{
    ui.pushButton_cam_open->setChecked(true);
    show_info_line(ui.label_test_info, QString::fromUtf8("相机已重新连接，") + trigger_readout(cam));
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

QString trigger_once(Ui::Q_OrvCtrl &ui, CameraDH &cam)
{
    const bool open = cam.is_open();
    cam.send_software_trigger_once();
    // An open camera answers with a frame; a closed one must say so.
    if (!open)
        return say(ui.label_test_info, "相机未打开");
    // The trigger found the camera gone.
    if (!cam.is_open())
        return say(ui.label_test_info, "相机连接中断");
    return QString();
}

// The validator keeps the exposure above 10 us.
QString apply_exposure(Ui::Q_OrvCtrl &ui, CameraDH &cam, const CCameraSet &set)
{
    if (!fields_acceptable({ui.lineEdit_cam_exp}, ui.label_test_info))
        return ui.label_test_info->text();
    return set_exposure(ui.label_test_info, cam, set, ui.lineEdit_cam_exp->text().toInt(nullptr, 10));
}

QString set_exposure(QLabel *info, CameraDH &cam, const CCameraSet &set, int microseconds)
{
    if (microseconds < kMinExposureUs) {
        const QString text = QString::fromUtf8("曝光时间须大于10us");
        show_info_line(info, text);
        return text;
    }
    if (!cam.is_open())
        return say(info, "相机未打开");
    if (!cam.set_exp_time(static_cast<double>(microseconds))) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("exposure %1 refused by the camera").arg(microseconds);
        const QString text = QString::fromUtf8("相机不接受曝光时间%1us").arg(microseconds);
        show_info_line(info, text);
        return text;
    }
    cam.send_software_trigger_once();
    show_exposure_readout(info, cam, set);
    // A camera that rounds the value to its own steps says so on read-back.
    double reported = 0.0;
    if (cam.get_exp_time(reported) && std::abs(reported - microseconds) >= 1.0)
        return info->text();
    return QString();
}

QString set_gain(QLabel *info, CameraDH &cam, double gain_db)
{
    if (!cam.is_open())
        return say(info, "相机未打开");
    if (!cam.set_gain(gain_db)) {
        const QString text = QString::fromUtf8("相机不接受增益%1dB").arg(gain_db);
        show_info_line(info, text);
        return text;
    }
    double reported = 0.0;
    if (!cam.get_gain(reported)) {
        show_info_line(info, QString::fromUtf8("相机增益已设为%1dB").arg(gain_db));
        return QString();
    }
    const QString text = QString::fromUtf8("相机增益%1dB").arg(QString::number(reported, 'g', 6));
    show_info_line(info, text);
    return std::abs(reported - gain_db) < 0.01 ? QString() : text;
}

QString trigger_readout(CameraDH &cam)
{
    if (!cam.trigger_mode_on())
        return QString::fromUtf8("相机自由运行");
    return QString::fromUtf8(cam.trigger_source() == trig_hardware ? "相机触发模式，等待硬件触发"
                                                                   : "相机触发模式，等待软触发");
}

void apply_trigger_settings(Ui::Q_OrvCtrl &ui, CameraDH &cam)
{
    if (!cam.is_open())
        return;
    const bool on = ui.checkBox_cam_trigger_on->isChecked();
    const int mode = ui.comboBox_cam_trigger_mode->currentIndex();
    const auto send = [&] {
        cam.set_trigger_mode_on(on);
        if (mode >= trig_free && mode <= trig_hardware)
            cam.set_trigger_mode(static_cast<eCamTriggerMode>(mode));
    };
    send();
    // Some cameras take trigger settings only while stopped.
    const bool wanted_on = on && mode != trig_free;
    if (cam.trigger_mode_on() != wanted_on) {
        cam.stop();
        send();
        cam.start();
    }
    qCDebug(orv_log_panel).noquote() << QStringLiteral("trigger settings applied: mode %1, source %2")
                                            .arg(cam.trigger_mode_on() ? 1 : 0)
                                            .arg(static_cast<int>(cam.trigger_source()));
    QString text = trigger_readout(cam);
    if (cam.trigger_mode_on() != wanted_on)
        text = QString::fromUtf8("相机不接受触发设置，") + text;
    show_info_line(ui.label_test_info, text);
}

void say_camera_lost(Ui::Q_OrvCtrl &ui)
{
    ui.pushButton_cam_open->setChecked(false);
    say(ui.label_test_info, "相机连接中断");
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

// ---- the panel's members for this job ----

bool Q_OrvCtrl::event(QEvent *event)
{
    if (event->type() == QEvent::DeferredDelete && m_cam && m_cam->waiting()) {
        hold_back_deletion();
        return true;
    }
    return QWidget::event(event);
}

void Q_OrvCtrl::hold_back_deletion()
{
    // Qt drops a second deleteLater of an object that had one posted, so
    // the panel goes by itself once no camera call waits.
    QTimer::singleShot(kDeleteRetryMs, this, [this] {
        if (m_cam->waiting())
            hold_back_deletion();
        else
            delete this;
    });
}

void Q_OrvCtrl::show_cam_set(CCameraSet &set)
{
    orv::show_camera_settings(*ui, set);
}

void Q_OrvCtrl::get_cam_set_from_tab(CCameraSet &set)
{
    orv::read_camera_settings(*ui, set);
}

void Q_OrvCtrl::on_pushButton_cam_open_clicked(bool checked)
{
    // An attempt of the reconnection is opening it now: it says how it went.
    if (m_reconnect->trying()) {
        ui->pushButton_cam_open->setChecked(m_cam->is_open());
        return;
    }
    // 打开 also ends a picture shown from a file; a running camera goes on.
    m_picture_frozen = false;
    m_camera_state->set_frozen_file(QString());
    const bool was_open = m_cam->is_open();
    orv::open_camera(*ui, *m_cam, m_cam_set, checked);
    if (!was_open && m_cam->is_open())
        m_camera_state->camera_opened();
    if (m_cam->is_open())
        m_reconnect->end();
    update_camera_state();
}

QString Q_OrvCtrl::open_camera()
{
    if (m_reconnect->trying())
        return QString();
    m_picture_frozen = false;
    m_camera_state->set_frozen_file(QString());
    const bool was_open = m_cam->is_open();
    // As the click does: the button goes down first.
    ui->pushButton_cam_open->setChecked(true);
    const QString refusal = orv::open_camera(*ui, *m_cam, m_cam_set, true);
    if (!was_open && m_cam->is_open())
        m_camera_state->camera_opened();
    if (m_cam->is_open())
        m_reconnect->end();
    update_camera_state();
    return refusal;
}

QString Q_OrvCtrl::close_camera()
{
    const bool was_open = m_cam->is_open() || m_reconnect->active();
    on_pushButton_cam_close_clicked();
    return was_open ? QString() : ui->label_test_info->text();
}

QString Q_OrvCtrl::trigger()
{
    const QString refusal = orv::trigger_once(*ui, *m_cam);
    update_camera_state();
    return refusal;
}

QString Q_OrvCtrl::set_exposure(int us)
{
    const QString refusal = orv::set_exposure(ui->label_test_info, *m_cam, m_cam_set, us);
    update_camera_state();
    return refusal;
}

QString Q_OrvCtrl::set_gain(double gain_db)
{
    const QString refusal = orv::set_gain(ui->label_test_info, *m_cam, gain_db);
    update_camera_state();
    return refusal;
}

QVariantMap Q_OrvCtrl::camera_status()
{
    return m_camera_state->status_map(*m_cam, m_mat_img);
}

void Q_OrvCtrl::update_camera_state()
{
    m_camera_state->set_reconnect_attempts(m_reconnect->active() ? m_reconnect->attempts() : -1);
    const QString text = m_camera_state->status_text(*m_cam);
    if (text != m_status->segment(QStringLiteral("camera"))) {
        m_status->set_segment(QStringLiteral("camera"), text);
        orv::refresh_display(frame_display());
    }
    const QString state = orv::state_name(m_camera_state->state(*m_cam));
    if (state != m_state_said) {
        m_state_said = state;
        qCDebug(orv_log_panel).noquote() << QStringLiteral("camera state %1").arg(state);
        emit sig_camera_state(state);
    }
}

// The driver has let go of the camera and logged which it was.
void Q_OrvCtrl::camera_lost()
{
    orv::say_camera_lost(*ui);
    m_reconnect->begin();
    update_camera_state();
}

bool Q_OrvCtrl::reconnect_attempt()
{
    // It resumes what the camera did when it went: the tab's trigger
    // settings act on the open camera at once.
    CCameraSet resume = m_cam_set;
    resume.triger_mode_on = ui->checkBox_cam_trigger_on->isChecked() ? 1 : 0;
    resume.cam_mode = ui->comboBox_cam_trigger_mode->currentIndex();
    const QPointer<Q_OrvCtrl> alive(this);
    const bool streaming = orv::reconnect_camera(*m_cam, resume, [&] { return alive && m_reconnect->active(); });
    if (!alive)
        return false;
    // Closed by hand meanwhile: the close has said so.
    if (!streaming || !m_reconnect->active())
        return streaming;
    qCDebug(orv_log_panel).noquote() << QStringLiteral("camera reconnected: %1, attempt %2")
                                            .arg(m_cam->camera_name())
                                            .arg(m_reconnect->attempts());
    m_camera_state->camera_opened();
    orv::say_camera_reconnected(*ui, *m_cam);
    return true;
}

void Q_OrvCtrl::on_pushButton_cam_close_clicked()
{
    // Ending the attempts is closing too.
    const bool reconnecting = m_reconnect->active();
    m_reconnect->end();
    const bool was_open = orv::close_camera(*ui, *m_cam) || reconnecting;
    orv::clear_search_result(frame_display());
    orv::say_camera_closed(ui->label_test_info, was_open);
    update_camera_state();
}

void Q_OrvCtrl::on_pushButton_software_trigger_once_clicked()
{
    orv::trigger_once(*ui, *m_cam);
    update_camera_state();
}

void Q_OrvCtrl::on_pushButton_cam_set_clicked()
{
    orv::apply_exposure(*ui, *m_cam, m_cam_set);
    update_camera_state();
}

void Q_OrvCtrl::on_pushButton_cam_save_clicked()
{
    if (!orv::camera_fields_acceptable(*ui))
        return;
    get_cam_set_from_tab(m_cam_set);
    orv::say_settings_saved(ui->label_test_info, write_sys_set(m_cam_set, orv::sys_setting_path(m_app_path)));
}
