#pragma once
// Format and declared size of a picture file, taken from its first bytes
// without decoding anything.

#include "picture_file.h"

#include <QByteArray>
#include <QString>

namespace orv {

struct PictureHeader
{
    PictureFormat format = PictureBmp;
    qint64 width = 0;
    qint64 height = 0;
};

// False, with the reason, when the bytes carry none of the known signatures
// or their header is cut short or damaged.
bool read_picture_header(const QByteArray &bytes, PictureHeader &header, QString &reason);

QString picture_format_name(PictureFormat format);

// Whether a JPEG file's data reaches its end marker. The decoder fills a
// file cut short with grey and only warns; such a file is refused.
bool jpeg_data_complete(const QByteArray &bytes);

} // namespace orv
