/*
 * Carries the camera settings between the object and an OpenCV FileStorage. The constructor sets
 * the defaults, write() puts each field under its own name as a top-level key, and read() fetches
 * them by the same names, so the keys in both must stay in step.
 */
#include "ccameraset.h"

CCameraSet::CCameraSet()
    : cam_w(1292)
    , cam_h(964)
    , cam_show_w(646)
    , cam_show_h(482)
    , triger_mode_on(0)
    , cam_mode(1)
    , exp_time(100)
    , filter_type(0)
    , filter_para(1)
    , gray(1)
    , ip_str("192.168.0.50")
{
}

void CCameraSet::write(cv::FileStorage &fs) const
{
    fs << "ip_str" << ip_str
       << "cam_w" << cam_w
       << "cam_h" << cam_h
       << "cam_show_w" << cam_show_w
       << "cam_show_h" << cam_show_h
       << "triger_mode_on" << triger_mode_on
       << "cam_mode" << cam_mode
       << "exp_time" << exp_time
       << "filter_type" << filter_type
       << "filter_para" << filter_para
       << "gray" << gray;
}

void CCameraSet::read(cv::FileStorage &fs)
{
    // A key the file lacks reads as 0, or as an empty ip_str, and replaces the constructor's
    // default.
    cv::read(fs["ip_str"], ip_str, std::string());
    cam_w = static_cast<int>(fs["cam_w"]);
    cam_h = static_cast<int>(fs["cam_h"]);
    cam_show_w = static_cast<int>(fs["cam_show_w"]);
    cam_show_h = static_cast<int>(fs["cam_show_h"]);
    triger_mode_on = static_cast<int>(fs["triger_mode_on"]);
    cam_mode = static_cast<int>(fs["cam_mode"]);
    exp_time = static_cast<int>(fs["exp_time"]);
    filter_type = static_cast<int>(fs["filter_type"]);
    filter_para = static_cast<int>(fs["filter_para"]);
    gray = static_cast<int>(fs["gray"]);
}
