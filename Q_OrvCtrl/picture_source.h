#pragma once
// Picture files in place of the camera: the working image kept as a file,
// and a kept file read back to be learnt from and searched in. A picture
// of any size within the guarded reader's limits will do: the selection is
// scaled by the size of the picture shown.
//
// Each function answers the operator's text of a refusal, or an empty text.

#include <QString>
#include <opencv2/core.hpp>

namespace orv {

// Reads a PNG or BMP file into `img`, with `channels`
// (1 grey, 3 blue-green-red) whatever the file holds. `img` is left alone
// on refusal.
QString read_picture_file(const QString &path, int channels, cv::Mat &img);

// Writes `img` as PNG or BMP, chosen by the ending of `path`, in one step.
QString write_picture_file(const cv::Mat &img, const QString &path);

// A new file name in `dir` for a kept picture, from the current time.
QString new_picture_path(const QString &dir);

// 保存图像: writes `img` to `path`, or to a new file in the directory
// `path` names, and logs what came of it. `saved` receives the file
// written.
QString save_working_image(const cv::Mat &img, const QString &path, QString &saved);

// 打开图像: reads `path` into `picture` in the kind of the camera's frames in
// `working` (grey before any), logging a refusal.
QString read_picture_to_show(const QString &path, const cv::Mat &working, cv::Mat &picture);

} // namespace orv
