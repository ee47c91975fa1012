#pragma once
// Conversions between OpenCV matrices and Qt images, for painting frames and
// templates.

#include "q_orvshare_export.h"

#include <QImage>
#include <opencv2/core.hpp>

// Makes a displayable image that owns its pixels from a two-dimensional
// matrix: CV_8UC1 as 256-level grey (Format_Indexed8), CV_8UC3 read as blue,
// green, red (Format_RGB888), CV_8UC4 as Format_ARGB32 with bytes kept in
// memory order. Rows are read `mat.step` apart, so regions of larger matrices
// convert as they are. Any other type logs
// "ERROR: Mat could not be converted to QImage." and gives a null image; an
// empty matrix gives a null image silently.
Q_ORVSHARE_EXPORT QImage cvMat2QImage(const cv::Mat &mat);

// Logs the image's format as an integer, then gives a matrix of the image's
// height, width and bytesPerLine:
// - Format_Indexed8: CV_8UC1 over the image's pixels (indices as grey);
// - Format_RGB32, Format_ARGB32, Format_ARGB32_Premultiplied: CV_8UC4 over
//   the image's pixels;
// - Format_RGB888: CV_8UC3 holding blue, green, red in pixels of its own,
//   so the caller's image (and every copy sharing it) keeps its colours;
// - any other format: an empty matrix.
// A matrix over the image's pixels is valid only while the caller keeps the
// image alive and unchanged; clone it to keep it longer.
Q_ORVSHARE_EXPORT cv::Mat QImage2cvMat(QImage image);
