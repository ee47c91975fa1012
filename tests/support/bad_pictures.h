#pragma once
// Picture files that once hurt a reader: the damaged DICOM file that aborts
// the process inside OpenCV's decoder, and a run-length-encoded BMP of about
// a kilobyte that unpacks into 900 million pixels.

#include <QByteArray>
#include <QList>
#include <QPair>

namespace orv_test {

// "B", 127 NUL bytes, "DICM": found by fuzzing the template bitmaps.
inline QByteArray truncated_dicom()
{
    return QByteArray("B") + QByteArray(127, '\0') + QByteArray("DICM");
}

// An 8-bit BMP, RLE8-compressed, declaring width x height: a grey palette
// and a few runs, then the end-of-bitmap code.
inline QByteArray rle_bmp_bomb(qint32 width = 30000, qint32 height = 30000)
{
    QByteArray b(54, '\0');
    auto put32 = [&b](int at, qint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xff);
    };
    for (int i = 0; i < 256; ++i)
        b += QByteArray(3, char(i)) + '\0';
    for (int i = 0; i < 60; ++i)
        b += QByteArray("\xff\x80", 2); // 255 pixels of grey 128
    b += QByteArray("\x00\x01", 2);
    b[0] = 'B';
    b[1] = 'M';
    put32(2, b.size());
    put32(10, 54 + 1024);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    b[26] = 1;
    b[28] = 8;
    put32(30, 1); // BI_RLE8
    put32(34, b.size() - 54 - 1024);
    return b;
}

// Rows for every reader's bad-input table: what each is, and its bytes.
inline QList<QPair<const char *, QByteArray>> hostile_pictures()
{
    return {{"truncated DICOM", truncated_dicom()}, {"RLE BMP declaring 30000 x 30000", rle_bmp_bomb()}};
}

} // namespace orv_test
