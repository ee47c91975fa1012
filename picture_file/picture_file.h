#pragma once
// The one way a picture file enters the system. Only the formats a caller
// allows, recognised by their signature, reach OpenCV's decoders (behind
// cv::imdecode some decoders, DICOM among them, abort the process on a few
// damaged bytes). The declared width and height are read from the header
// and refused above kMaxPictureSide before anything is decoded, so a small
// run-length-encoded file cannot unpack into gigabytes. The file itself is
// refused above kMaxPictureFileSize.
//
// Nothing here logs or throws: a refusal comes back with a short reason for
// the caller's one line.

#include "orv_picture_file_export.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <opencv2/core.hpp>

namespace orv {

enum PictureFormat : unsigned {
    PictureBmp = 1u << 0,
    PicturePng = 1u << 1,
    PictureJpeg = 1u << 2,
    PictureTiff = 1u << 3,
};
using PictureFormats = unsigned;
constexpr PictureFormats kAnyPictureFormat = PictureBmp | PicturePng | PictureJpeg | PictureTiff;

// Largest declared width and height (each): 8192 x 8192 is 64 Mpx, six
// times the largest sensor the panel drives on a side.
constexpr qint64 kMaxPictureSide = 8192;

// No template bitmap or test picture of a real panel comes near this.
constexpr qint64 kMaxPictureFileSize = qint64(64) * 1024 * 1024;

enum class PictureColour {
    Grey,   // one 8-bit channel, whatever the file holds
    Colour, // three 8-bit channels, blue-green-red
};

struct PictureRead
{
    cv::Mat image;        // empty unless the picture was read
    bool missing = false; // the file does not exist or cannot be opened
    QString reason;       // empty when read, else why not, e.g. "not a BMP file"
};

// Why the reader refuses a picture of these sides, or an empty text when it
// takes them: the one rule of the reader and of every writer of pictures
// that are read back.
ORV_PICTURE_FILE_EXPORT QString picture_size_refusal(qint64 width, qint64 height);

// The same for a file of `bytes` bytes.
ORV_PICTURE_FILE_EXPORT QString picture_file_size_refusal(qint64 bytes);

// Reads the picture file at `path`.
ORV_PICTURE_FILE_EXPORT PictureRead read_picture(const QString &path, PictureFormats allowed,
                                                 PictureColour colour);

// The same for a file's bytes already in memory.
ORV_PICTURE_FILE_EXPORT PictureRead decode_picture(const QByteArray &bytes, PictureFormats allowed,
                                                   PictureColour colour);

enum class FileLoad { Loaded, CannotOpen, NotRegularFile, TooLarge, ReadError };

// Reads the whole file into `bytes` when it is a regular file
// (regular_file.h) of at most `limit` bytes; `bytes` is unchanged otherwise.
ORV_PICTURE_FILE_EXPORT FileLoad load_bounded_file(const QString &path, qint64 limit, QByteArray &bytes);

} // namespace orv
