#pragma once
// Inputs of the panel's developer test actions 0 and 4. Each path can be set
// without code through an environment variable:
//   ORV_TEST_IMAGE          image read by action 0
//   ORV_TEST_TEMPLATE_LIST  template list read by action 4
// Unset, they are "D:\test.jpg" and "C:\orvctrl\orv_template_setting.xml" on
// Windows, and <application dir>/test/test.jpg and
// <application dir>/test/orv_template_setting.xml elsewhere.

#include <QString>
#include <opencv2/core.hpp>

namespace orv {

QString test_image_path(const QString &app_dir);
QString test_template_list_path(const QString &app_dir);

// Action 0's picture in colour, through the picture reader (BMP, PNG, JPEG
// or TIFF). Empty when the file is missing, or refused with one line giving
// the reason; `why` then tells the operator which.
cv::Mat read_test_image(const QString &app_dir, QString &why);

// Action 4: reads a second copy of a template list and discards it. A
// missing or damaged file reads nothing; so does an over-large count, with
// a line.
void read_and_discard_template_list(const QString &path);

} // namespace orv
