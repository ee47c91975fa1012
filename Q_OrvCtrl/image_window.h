#pragma once
// Shows a matrix in a named OpenCV window. OpenCV's window system here runs
// on the host's QApplication; where no usable display exists (no widget
// application, or the offscreen and minimal platforms) it would abort, hang
// or show nothing a user could see, so the picture is not shown and the
// reason is logged.

#include <QString>

#include <opencv2/core.hpp>

namespace orv {

// Empty when the window shows `img`, else why not. Never throws.
QString show_in_window(const char *name, const cv::Mat &img);

} // namespace orv
