#pragma once
// Camera settings record; each field is stored in sys_setting.xml under its
// own name.

#include "q_orvrecords_export.h"

#include <opencv2/core/persistence.hpp>

#include <cstdint>
#include <string>

struct Q_ORVRECORDS_EXPORT CCameraSet
{
    CCameraSet();

    std::int32_t cam_w;          // camera image width, pixels
    std::int32_t cam_h;          // camera image height, pixels
    std::int32_t cam_show_w;     // displayed image width
    std::int32_t cam_show_h;     // displayed image height
    std::int32_t triger_mode_on; // 0 or 1
    std::int32_t cam_mode;       // eCamTriggerMode value
    std::int32_t exp_time;       // microseconds
    std::int32_t filter_type;    // item of the filter combo box
    std::int32_t filter_para;
    std::int32_t gray;           // 0 or 1
    std::string ip_str;          // dotted decimal
    // Automatic reconnection of a lost camera: one attempt every so many
    // milliseconds (at least 2000), 0 never.
    std::int32_t reconnect_ms;

    // Writes the twelve keys at the top level of an open storage.
    void write(cv::FileStorage &fs) const;
    // Reads the twelve keys from the top level; a missing key gives 0 (or
    // an empty address), except reconnect_ms, which files written before it
    // lack: its default. Throws cv::Exception on a value of the wrong kind.
    void read(cv::FileStorage &fs);
};

// Field by field.
Q_ORVRECORDS_EXPORT bool operator==(const CCameraSet &a, const CCameraSet &b);
inline bool operator!=(const CCameraSet &a, const CCameraSet &b)
{
    return !(a == b);
}
