/*
 * Turns a path or a block of bytes into a decoded image, or into an empty one with a reason. A
 * path is loaded whole under a size limit and then handed to the in-memory decoder. That decoder
 * runs its cheap checks first: signature and header, allowed format, declared sides, JPEG
 * completeness. Only bytes that pass them all reach OpenCV, and the result is checked once more
 * against the header.
 */
#include "picture_file.h"

#include "picture_header.h"
#include "regular_file.h"

#include <QFile>
#include <QStringList>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <exception>

namespace orv {

namespace {

// The image stays empty and `missing` stays false, so a caller that means "missing" has to set it
// afterwards.
PictureRead refused(const QString &reason)
{
    PictureRead r;
    r.reason = reason;
    return r;
}

// Names come out in the order of the loop, not of the flags: PicturePng | PictureBmp gives "BMP,
// PNG".
QString allowed_names(PictureFormats allowed)
{
    QStringList names;
    for (PictureFormat f : {PictureBmp, PicturePng, PictureJpeg, PictureTiff}) {
        if (allowed & f)
            names << picture_format_name(f);
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

QString picture_size_refusal(qint64 width, qint64 height)
{
    // Each side is tested on its own and the limit is inclusive: 8192 x 1 passes, 8193 x 1 and 0 x
    // 5 do not.
    if (width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide)
        return QString();
    return QStringLiteral("%1 x %2 pixels, above %3 x %3 or empty").arg(width).arg(height).arg(kMaxPictureSide);
}

QString picture_file_size_refusal(qint64 bytes)
{
    return bytes <= kMaxPictureFileSize ? QString() : QStringLiteral("larger than %1 bytes").arg(kMaxPictureFileSize);
}

FileLoad load_bounded_file(const QString &path, qint64 limit, QByteArray &bytes)
{
    QFile file;
    switch (open_regular_file(path, file)) {
    case RegularOpen::Opened:
        break;
    case RegularOpen::NotRegular:
        return FileLoad::NotRegularFile;
    case RegularOpen::Missing:
    // A file that exists but cannot be opened is reported like an absent one, so read_picture
    // marks both as missing.
    case RegularOpen::CannotOpen:
        return FileLoad::CannotOpen;
    }
    if (file.size() > limit)
        return FileLoad::TooLarge;
    // Bounded by the size just checked, since read() allocates its whole
    // limit up front; a file that grows meanwhile is refused.
    QByteArray content = file.read(file.size() + 1);
    if (file.error() != QFileDevice::NoError)
        return FileLoad::ReadError;
    if (content.size() > limit)
        return FileLoad::TooLarge;
    bytes = content;
    return FileLoad::Loaded;
}

PictureRead decode_picture(const QByteArray &bytes, PictureFormats allowed, PictureColour colour)
{
    if (bytes.isEmpty())
        return refused(QStringLiteral("empty file"));
    PictureHeader header;
    QString reason;
    if (!read_picture_header(bytes, header, reason))
        return refused(reason);
    // The format is a single bit tested against the mask: TIFF (8) against BMP | PNG (3) gives 0
    // and is refused.
    if (!(allowed & header.format))
        return refused(QStringLiteral("a %1 file, not %2").arg(picture_format_name(header.format),
                                                               allowed_names(allowed)));
    const QString too_large = picture_size_refusal(header.width, header.height);
    if (!too_large.isEmpty())
        return refused(QStringLiteral("declares ") + too_large);
    if (header.format == PictureJpeg && !jpeg_data_complete(bytes))
        return refused(QStringLiteral("JPEG data cut short: no end marker"));
    PictureRead r;
    try {
        // A one-row view of the caller's bytes, not a copy, so `bytes` must outlive it. The cast
        // is needed because cv::Mat takes a non-const pointer; the decoder only reads from it.
        const cv::Mat encoded(1, bytes.size(), CV_8UC1, const_cast<char *>(bytes.constData()));
        r.image = cv::imdecode(encoded, colour == PictureColour::Grey ? cv::IMREAD_GRAYSCALE : cv::IMREAD_COLOR);
    } catch (const std::exception &) {
        // Leaves the image empty, so a throwing decoder and one that returns nothing meet in the
        // same check below.
        r.image.release();
    }
    if (r.image.empty())
        return refused(picture_format_name(header.format) + QStringLiteral(" data cannot be decoded"));
    // The header read here and the decoder's may disagree on a damaged file.
    if (r.image.cols > header.width || r.image.rows > header.height)
        return refused(QStringLiteral("decodes to %1 x %2 pixels, more than the %3 x %4 it declares")
                           .arg(r.image.cols)
                           .arg(r.image.rows)
                           .arg(header.width)
                           .arg(header.height));
    return r;
}

PictureRead read_picture(const QString &path, PictureFormats allowed, PictureColour colour)
{
    QByteArray bytes;
    switch (load_bounded_file(path, kMaxPictureFileSize, bytes)) {
    case FileLoad::Loaded:
        return decode_picture(bytes, allowed, colour);
    case FileLoad::CannotOpen: {
        PictureRead r = refused(QStringLiteral("cannot be opened"));
        r.missing = true;
        return r;
    }
    case FileLoad::NotRegularFile:
        return refused(QStringLiteral("not a regular file"));
    case FileLoad::TooLarge:
        // One byte over the limit, because the helper returns an empty text for the limit itself
        // and the refusal would then carry no reason.
        return refused(picture_file_size_refusal(kMaxPictureFileSize + 1));
    case FileLoad::ReadError:
        break;
    }
    // Reached for ReadError; `missing` stays false, since the file was there and did open.
    return refused(QStringLiteral("cannot be read"));
}

} // namespace orv
