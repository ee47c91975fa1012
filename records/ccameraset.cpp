/*
 * Gives the camera settings their starting values, carries them to and from the top level of an
 * OpenCV storage, and compares them. Reading looks each key up by name, so the names in write and
 * read must match while their order is free. A new field has to be added to the constructor,
 * write, read and operator== alike.
 */
#include "ccameraset.h"

#include "storage_document.h"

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
    , reconnect_ms(2000)
{
}

void CCameraSet::write(cv::FileStorage &fs) const
{
    orv::write_text_field(fs, "ip_str", ip_str);
    fs << "cam_w" << cam_w
       << "cam_h" << cam_h
       << "cam_show_w" << cam_show_w
       << "cam_show_h" << cam_show_h
       << "triger_mode_on" << triger_mode_on
       << "cam_mode" << cam_mode
       << "exp_time" << exp_time
       << "filter_type" << filter_type
       << "filter_para" << filter_para
       << "gray" << gray
       << "reconnect_ms" << reconnect_ms;
}

// Fields are replaced one by one, so an exception partway leaves the earlier ones already changed.
// Ranges are not checked here.
void CCameraSet::read(cv::FileStorage &fs)
{
    ip_str = orv::text_field(fs["ip_str"]);
    cam_w = orv::int_field(fs["cam_w"]);
    cam_h = orv::int_field(fs["cam_h"]);
    cam_show_w = orv::int_field(fs["cam_show_w"]);
    cam_show_h = orv::int_field(fs["cam_show_h"]);
    triger_mode_on = orv::int_field(fs["triger_mode_on"]);
    cam_mode = orv::int_field(fs["cam_mode"]);
    exp_time = orv::int_field(fs["exp_time"]);
    filter_type = orv::int_field(fs["filter_type"]);
    filter_para = orv::int_field(fs["filter_para"]);
    gray = orv::int_field(fs["gray"]);
    // Absence is tested before conversion because a stored 0 is a real choice (never reconnect): a
    // missing key gives the constructor's 2000, a stored 0 stays 0.
    const cv::FileNode reconnect = fs["reconnect_ms"];
    reconnect_ms = reconnect.empty() ? CCameraSet().reconnect_ms : orv::int_field(reconnect);
}

bool operator==(const CCameraSet &a, const CCameraSet &b)
{
    return a.cam_w == b.cam_w && a.cam_h == b.cam_h && a.cam_show_w == b.cam_show_w
        && a.cam_show_h == b.cam_show_h && a.triger_mode_on == b.triger_mode_on && a.cam_mode == b.cam_mode
        && a.exp_time == b.exp_time && a.filter_type == b.filter_type && a.filter_para == b.filter_para
        && a.gray == b.gray && a.ip_str == b.ip_str && a.reconnect_ms == b.reconnect_ms;
}
