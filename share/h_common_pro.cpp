#include "h_common_pro.h"

#include <orv_log.h>

#include <QString>
#include <opencv2/imgproc.hpp>

#include <cstring>

QImage cvMat2QImage(const cv::Mat &mat)
{
    switch (mat.type()) {
    case CV_8UC1: {
        QImage image(mat.cols, mat.rows, QImage::Format_Indexed8);
        // Empty, or too large for a QImage: there is no scan line to fill.
        if (image.isNull())
            return image;
        image.setColorCount(256);
        for (int i = 0; i < 256; ++i)
            image.setColor(i, qRgb(i, i, i));
        // Image rows are padded to 4 bytes, matrix rows are mat.step apart.
        for (int row = 0; row < mat.rows; ++row)
            std::memcpy(image.scanLine(row), mat.ptr(row), static_cast<std::size_t>(mat.cols));
        return image;
    }
    case CV_8UC3: {
        const QImage wrapped(static_cast<const uchar *>(mat.data), mat.cols, mat.rows,
                             static_cast<int>(mat.step), QImage::Format_RGB888);
        return wrapped.rgbSwapped();
    }
    case CV_8UC4: {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("CV_8UC4");
        const QImage wrapped(static_cast<const uchar *>(mat.data), mat.cols, mat.rows,
                             static_cast<int>(mat.step), QImage::Format_ARGB32);
        return wrapped.copy();
    }
    default:
        qCDebug(orv_log_panel).noquote() << QStringLiteral("ERROR: Mat could not be converted to QImage.");
        return QImage();
    }
}

cv::Mat QImage2cvMat(QImage image)
{
    qCDebug(orv_log_panel).noquote() << QString::number(static_cast<int>(image.format()));
    // constBits() keeps the caller's shared pixels; the matrix only reads them.
    uchar *pixels = const_cast<uchar *>(image.constBits());
    const auto step = static_cast<std::size_t>(image.bytesPerLine());
    switch (image.format()) {
    case QImage::Format_Indexed8:
        return cv::Mat(image.height(), image.width(), CV_8UC1, pixels, step);
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return cv::Mat(image.height(), image.width(), CV_8UC4, pixels, step);
    case QImage::Format_RGB888: {
        // Swapping in place would recolour the caller's image and every copy
        // that shares its pixels, so the swapped pixels get memory of their own.
        const cv::Mat rgb(image.height(), image.width(), CV_8UC3, pixels, step);
        cv::Mat bgr;
        cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
        return bgr;
    }
    default:
        return cv::Mat();
    }
}
