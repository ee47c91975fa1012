/*
 * Gives the camera settings their starting values and stores them by name in an OpenCV
 * FileStorage, where write and read must use the same keys, odd spellings included.
 */
#include "ccameraset.h"

#include "storage_document.h"

// The display size is exactly half the camera size on both axes, so the aspect is kept and the fit
// scale is 0.5.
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
       << "gray" << gray;
}

void CCameraSet::read(cv::FileStorage &fs)
{
    // Each member is overwritten, so no starting value survives a read. Ranges are not checked
    // here; the panel does that after loading.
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
}
