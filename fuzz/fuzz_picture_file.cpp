// Any bytes through the picture reader, in grey and in colour, with every
// format allowed and with BMP alone. A refusal has a reason and no image;
// what reads is 8-bit, of the colour asked for, within the side limit, and
// of an allowed format.

#include "fuzz_check.h"

#include <picture_file.h>

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void check(const QByteArray &bytes, orv::PictureFormats allowed, orv::PictureColour colour)
{
    const orv::PictureRead read = orv::decode_picture(bytes, allowed, colour);
    FUZZ_CHECK(!read.missing);
    FUZZ_CHECK(read.image.empty() != read.reason.isEmpty());
    if (read.image.empty())
        return;
    FUZZ_CHECK(read.image.type() == (colour == orv::PictureColour::Grey ? CV_8UC1 : CV_8UC3));
    FUZZ_CHECK(read.image.cols <= orv::kMaxPictureSide && read.image.rows <= orv::kMaxPictureSide);
    FUZZ_CHECK(allowed != orv::PictureBmp || bytes.startsWith("BM"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    check(bytes, orv::kAnyPictureFormat, orv::PictureColour::Grey);
    check(bytes, orv::kAnyPictureFormat, orv::PictureColour::Colour);
    check(bytes, orv::PictureBmp, orv::PictureColour::Grey);
    return 0;
}
