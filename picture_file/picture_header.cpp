#include "picture_header.h"

#include <algorithm>
#include <cstdint>

namespace orv {

namespace {

// Bounds-checked little- and big-endian reads; false past the end.
class ByteView
{
public:
    explicit ByteView(const QByteArray &bytes) : m_bytes(bytes) {}

    qint64 size() const { return m_bytes.size(); }
    bool u8(qint64 at, std::uint32_t &v) const
    {
        if (at < 0 || at >= size())
            return false;
        v = static_cast<std::uint8_t>(m_bytes[static_cast<int>(at)]);
        return true;
    }
    bool uint(qint64 at, int width, bool big_endian, std::uint32_t &v) const
    {
        v = 0;
        for (int i = 0; i < width; ++i) {
            std::uint32_t b = 0;
            if (!u8(at + (big_endian ? i : width - 1 - i), b))
                return false;
            v = (v << 8) | b;
        }
        return true;
    }

private:
    const QByteArray &m_bytes;
};

const QString kCutShort = QStringLiteral("header cut short or damaged");

bool bmp_size(const ByteView &b, PictureHeader &h)
{
    std::uint32_t info_size = 0;
    if (!b.uint(14, 4, false, info_size))
        return false;
    std::uint32_t w = 0;
    std::uint32_t hgt = 0;
    if (info_size == 12) { // OS/2 core header: unsigned 16-bit sides
        if (!b.uint(18, 2, false, w) || !b.uint(20, 2, false, hgt))
            return false;
        h.width = w;
        h.height = hgt;
        return true;
    }
    if (info_size < 16 || !b.uint(18, 4, false, w) || !b.uint(22, 4, false, hgt))
        return false;
    // Signed; a negative height marks rows stored top-down.
    h.width = static_cast<std::int32_t>(w);
    const qint64 height = static_cast<std::int32_t>(hgt);
    h.height = height < 0 ? -height : height;
    return true;
}

bool png_size(const ByteView &b, PictureHeader &h)
{
    // The first chunk must be IHDR: length 13, then the two sides.
    std::uint32_t length = 0;
    std::uint32_t type = 0;
    std::uint32_t w = 0;
    std::uint32_t hgt = 0;
    if (!b.uint(8, 4, true, length) || !b.uint(12, 4, true, type) || length != 13 || type != 0x49484452u
        || !b.uint(16, 4, true, w) || !b.uint(20, 4, true, hgt))
        return false;
    h.width = w;
    h.height = hgt;
    return true;
}

bool is_jpeg_frame_marker(std::uint32_t m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

enum class Walk { Next, Stop, Fail };

// Walks the segments from the file's start as the decoder does, handing
// each segment with a length to `visit` (its marker, and where its length
// field lies) until `visit` says Stop or Fail. True when it said Stop.
template <class Visit> bool walk_jpeg_segments(const ByteView &b, Visit visit)
{
    qint64 at = 2;
    for (;;) {
        std::uint32_t byte = 0;
        if (!b.u8(at, byte) || byte != 0xFF)
            return false;
        std::uint32_t marker = 0xFF;
        while (marker == 0xFF) { // fill bytes
            if (!b.u8(++at, marker))
                return false;
        }
        ++at;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length
        if (marker == 0xD8 || marker == 0xD9)
            return false;
        std::uint32_t length = 0;
        if (!b.uint(at, 2, true, length) || length < 2)
            return false;
        switch (visit(marker, at, length)) {
        case Walk::Stop: return true;
        case Walk::Fail: return false;
        case Walk::Next: break;
        }
        at += length;
    }
}

// The first frame header's sides.
bool jpeg_size(const ByteView &b, PictureHeader &h)
{
    return walk_jpeg_segments(b, [&](std::uint32_t marker, qint64 at, std::uint32_t length) {
        if (marker == 0xDA)
            return Walk::Fail; // image data before any frame header
        if (!is_jpeg_frame_marker(marker))
            return Walk::Next;
        std::uint32_t w = 0;
        std::uint32_t hgt = 0;
        if (length < 7 || !b.uint(at + 3, 2, true, hgt) || !b.uint(at + 5, 2, true, w))
            return Walk::Fail;
        h.width = w;
        h.height = hgt;
        return Walk::Stop;
    });
}

// Where the first scan's entropy-coded data starts, or -1.
qint64 jpeg_scan_start(const ByteView &b)
{
    qint64 scan = -1;
    const bool found = walk_jpeg_segments(b, [&](std::uint32_t marker, qint64 at, std::uint32_t length) {
        if (marker != 0xDA)
            return Walk::Next;
        scan = at + length;
        return Walk::Stop;
    });
    return found ? scan : -1;
}

// The first directory, the one OpenCV decodes. Tiles are bounded like the
// picture, since the decoder allocates one whole tile.
bool tiff_size(const ByteView &b, PictureHeader &h, bool big_endian)
{
    std::uint32_t ifd = 0;
    std::uint32_t count = 0;
    if (!b.uint(4, 4, big_endian, ifd) || !b.uint(ifd, 2, big_endian, count))
        return false;
    qint64 tile_w = 0;
    qint64 tile_h = 0;
    bool have_w = false;
    bool have_h = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const qint64 entry = qint64(ifd) + 2 + qint64(i) * 12;
        std::uint32_t tag = 0;
        std::uint32_t type = 0;
        std::uint32_t value = 0;
        if (!b.uint(entry, 2, big_endian, tag) || !b.uint(entry + 2, 2, big_endian, type))
            return false;
        if (tag != 256 && tag != 257 && tag != 322 && tag != 323)
            continue;
        if (type == 3) { // SHORT, left-justified in the value field
            if (!b.uint(entry + 8, 2, big_endian, value))
                return false;
        } else if (type == 4) { // LONG
            if (!b.uint(entry + 8, 4, big_endian, value))
                return false;
        } else {
            return false;
        }
        // A tag given twice counts at its larger value: which one libtiff
        // keeps is its own affair.
        switch (tag) {
        case 256: h.width = std::max<qint64>(h.width, value); have_w = true; break;
        case 257: h.height = std::max<qint64>(h.height, value); have_h = true; break;
        case 322: tile_w = std::max<qint64>(tile_w, value); break;
        default: tile_h = std::max<qint64>(tile_h, value); break;
        }
    }
    if (!have_w || !have_h)
        return false;
    // A tile larger than the limit is refused as a picture that large.
    h.width = std::max(h.width, tile_w);
    h.height = std::max(h.height, tile_h);
    return true;
}

} // namespace

bool jpeg_data_complete(const QByteArray &bytes)
{
    // Inside entropy-coded data every 0xFF byte is followed by 0x00 or a
    // restart marker, so the end marker cannot appear there by chance; an
    // embedded thumbnail's end lies before the first scan.
    const qint64 scan = jpeg_scan_start(ByteView(bytes));
    return scan >= 0 && bytes.indexOf(QByteArray("\xFF\xD9", 2), static_cast<int>(scan)) >= 0;
}

QString picture_format_name(PictureFormat format)
{
    switch (format) {
    case PictureBmp: return QStringLiteral("BMP");
    case PicturePng: return QStringLiteral("PNG");
    case PictureJpeg: return QStringLiteral("JPEG");
    case PictureTiff: return QStringLiteral("TIFF");
    }
    return QString();
}

bool read_picture_header(const QByteArray &bytes, PictureHeader &header, QString &reason)
{
    const ByteView b(bytes);
    bool sized = false;
    if (bytes.startsWith("BM")) {
        header.format = PictureBmp;
        sized = bmp_size(b, header);
    } else if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        header.format = PicturePng;
        sized = png_size(b, header);
    } else if (bytes.startsWith("\xFF\xD8\xFF")) {
        header.format = PictureJpeg;
        sized = jpeg_size(b, header);
    } else if (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4))) {
        header.format = PictureTiff;
        sized = tiff_size(b, header, bytes.startsWith("MM"));
    } else {
        reason = QStringLiteral("not a picture file of a known format");
        return false;
    }
    if (!sized) {
        reason = picture_format_name(header.format) + QLatin1Char(' ') + kCutShort;
        return false;
    }
    return true;
}

} // namespace orv
