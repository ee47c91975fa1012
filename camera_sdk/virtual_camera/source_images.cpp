/*
 * Turns a picture file or a folder of them into colour frames of the sensor's size. The path is
 * first resolved to a list of files, cut to the limit; each is then decoded and passed through
 * fit_to_sensor() until the pixel budget is spent.
 */
#include "source_images.h"

#include <orv_log.h>
#include <picture_file.h>

#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace orv_sdk {

cv::Mat fit_to_sensor(const cv::Mat &image, int width, int height)
{
    cv::Mat colour;
    if (image.channels() == 1)
        cv::cvtColor(image, colour, cv::COLOR_GRAY2BGR);
    else if (image.channels() == 4)
        cv::cvtColor(image, colour, cv::COLOR_BGRA2BGR);
    else
        colour = image;
    cv::Mat fitted(height, width, CV_8UC3, cv::Scalar::all(0));
    // The tighter side decides: 1000 x 500 into 640 x 480 gives min(0.64, 0.96) = 0.64, so 640 x
    // 320 with 80 black rows above and below.
    const double scale = std::min(static_cast<double>(width) / colour.cols,
                                  static_cast<double>(height) / colour.rows);
    // The lower bound keeps a very thin picture from rounding to zero, which would leave resize an
    // empty target.
    const int w = std::clamp(static_cast<int>(colour.cols * scale + 0.5), 1, width);
    const int h = std::clamp(static_cast<int>(colour.rows * scale + 0.5), 1, height);
    // A view into `fitted`, not a copy: resize fills it in place because size and type already
    // match, which takes 8-bit input.
    cv::Mat roi = fitted(cv::Rect((width - w) / 2, (height - h) / 2, w, h));
    cv::resize(colour, roi, roi.size(), 0, 0, scale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
    return fitted;
}

std::vector<cv::Mat> load_source_images(const std::string &path, int width, int height,
                                        std::size_t limit, std::size_t pixel_budget)
{
    const QString where = QString::fromLocal8Bit(path.c_str());
    QStringList files;
    const QFileInfo info(where);
    if (info.isDir()) {
        const QDir dir(where);
        const QStringList filters{QStringLiteral("*.bmp"), QStringLiteral("*.jpg"),
                                  QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
                                  QStringLiteral("*.tif"), QStringLiteral("*.tiff")};
        for (const QString &name : dir.entryList(filters, QDir::Files | QDir::Readable, QDir::Name))
            files << dir.filePath(name);
    } else {
        files << where;
    }
    // Cut before anything is decoded, so unreadable files use up places too.
    if (static_cast<std::size_t>(files.size()) > limit) {
        qCDebug(orv_log_camera).noquote() << QStringLiteral("virtual camera: using the first %1 of %2 images")
                                  .arg(limit).arg(files.size());
        files = files.mid(0, static_cast<int>(limit));
    }

    std::vector<cv::Mat> images;
    std::size_t decoded = 0;
    for (const QString &file : files) {
        // Tested before each read, so the last picture may overshoot the budget, and the first is
        // read whatever its size unless the budget is 0.
        if (decoded >= pixel_budget) {
            qCDebug(orv_log_camera).noquote() << QStringLiteral("virtual camera: using the first %1 of %2 images, %3 pixels read")
                                      .arg(images.size()).arg(files.size()).arg(decoded);
            break;
        }
        const orv::PictureRead read = orv::read_picture(file, orv::kAnyPictureFormat, orv::PictureColour::Colour);
        if (read.image.empty()) {
            qCDebug(orv_log_camera).noquote() << QStringLiteral("virtual camera: cannot read %1: %2").arg(file, read.reason);
            continue;
        }
        // Counts pixels as decoded, before fitting, since large sources cost the time.
        decoded += read.image.total();
        images.push_back(fit_to_sensor(read.image, width, height));
    }
    return images;
}

} // namespace orv_sdk
