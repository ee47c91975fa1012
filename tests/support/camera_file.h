#pragma once
// The camera settings file (sys_setting.xml) as a test or a benchmark
// writes it for a panel: its eleven keys, in the file's order.

#include <QString>

#include <opencv2/core.hpp>

#include <string>

namespace panel {

struct CameraFile {
    std::string ip_str = "192.168.0.50";
    int cam_w = 1292, cam_h = 964, cam_show_w = 646, cam_show_h = 482;
    int triger_mode_on = 0, cam_mode = 1, exp_time = 100, filter_type = 0, filter_para = 1, gray = 1;
};

inline void write_camera_file_at(const CameraFile &c, const QString &path)
{
    cv::FileStorage fs(path.toStdString(), cv::FileStorage::WRITE);
    fs << "ip_str" << c.ip_str << "cam_w" << c.cam_w << "cam_h" << c.cam_h << "cam_show_w" << c.cam_show_w
       << "cam_show_h" << c.cam_show_h << "triger_mode_on" << c.triger_mode_on << "cam_mode" << c.cam_mode
       << "exp_time" << c.exp_time << "filter_type" << c.filter_type << "filter_para" << c.filter_para << "gray"
       << c.gray;
}

} // namespace panel
