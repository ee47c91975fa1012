// The picture reader: each allowed format reads in grey and in colour;
// other formats, damaged headers, and sides above the limit are refused
// with their reason before any decoder sees them; a missing or oversized
// file is refused without being read.

#include "bad_pictures.h"

#include <picture_file.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <opencv2/imgcodecs.hpp>

#include <vector>

using namespace orv;

namespace {

// OpenCV picks the codec from `ext`, which needs its leading dot. A failed encode aborts the whole
// run, since the rows and tests built on these bytes would mean nothing without them.
QByteArray encoded(const char *ext, const cv::Mat &img)
{
    std::vector<uchar> bytes;
    if (!cv::imencode(ext, img, bytes))
        qFatal("cannot encode %s", ext);
    // This constructor copies the bytes, so the result outlives the local vector.
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

// 17 x 12, blue-green-red 30, 90, 200.
cv::Mat sample()
{
    return cv::Mat(12, 17, CV_8UC3, cv::Scalar(30, 90, 200));
}

// Overwrites two bytes in place, so `b` must already reach `at + 1`. For 0x1234, `big` stores 12
// 34 and otherwise 34 12: PNG and JPEG headers need the first order, an "II" TIFF the second.
void put16(QByteArray &b, int at, quint16 v, bool big)
{
    b[at + (big ? 0 : 1)] = char(v >> 8);
    b[at + (big ? 1 : 0)] = char(v & 0xff);
}

// The shift runs 24, 16, 8, 0, so the highest byte lands first: 8193 (0x2001) becomes 00 00 20 01.
void put32be(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * (3 - i))) & 0xff);
}

// A little-endian TIFF directory holding only the given LONG tags.
QByteArray tiff_with(const QList<QPair<quint16, quint32>> &tags)
{
    // The length is given because the literal holds NUL bytes that would otherwise end it. The
    // last four bytes place the directory at offset 8, directly behind this header.
    QByteArray b("II*\0\x08\0\0\0", 8);
    QByteArray count(2, '\0');
    put16(count, 0, quint16(tags.size()), false);
    b += count;
    for (const auto &t : tags) {
        // An entry is 12 bytes: tag at 0, type at 2, count at 4, value at 8. A single LONG fits in
        // the value field itself, so no offset to outside data is needed.
        QByteArray e(12, '\0');
        put16(e, 0, t.first, false);
        put16(e, 2, 4, false);
        e[4] = 1;
        // Lowest byte first, to agree with the "II" header: 100000 (0x186A0) is stored as A0 86 01
        // 00.
        for (int i = 0; i < 4; ++i)
            e[8 + i] = char((t.second >> (8 * i)) & 0xff);
        b += e;
    }
    // A next-directory offset of zero ends the chain.
    return b + QByteArray(4, '\0');
}

// A real JPEG whose frame header declares another width.
QByteArray jpeg_declaring_width(quint16 width)
{
    QByteArray b = encoded(".jpg", sample());
    const int sof = b.indexOf("\xFF\xC0");
    if (sof < 0)
        qFatal("no baseline frame header");
    // Behind the two marker bytes come the segment length (2), the sample precision (1) and the
    // height (2), which puts the width at +7. The height stays 12, as the expected reason for this
    // picture shows.
    put16(b, sof + 7, width, true);
    return b;
}

// The sides sit at fixed places: 8 bytes of signature, 4 of chunk length and 4 of chunk name put
// the width at 16 and the height at 20. The chunk's checksum keeps its old value, so only the
// declared size can explain the reason the test expects.
QByteArray png_declaring(quint32 width, quint32 height)
{
    QByteArray b = encoded(".png", sample());
    put32be(b, 16, width);
    put32be(b, 20, height);
    return b;
}

} // namespace

// Qt Test runs a slot once for each row of the slot of the same name ending in `_data`, and once
// where there is none. The two table-driven pairs decode bytes from memory; of the other two
// slots, only `file_level_refusals` touches the disk.
class TestPictureFile : public QObject
{
    Q_OBJECT

private slots:
    void allowed_formats_read_data();
    void allowed_formats_read();
    void refused_before_decoding_data();
    void refused_before_decoding();
    void largest_side_reads();
    void file_level_refusals();
};

void TestPictureFile::allowed_formats_read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<unsigned>("allowed");
    // The first four rows allow nothing but their own format, so a format taken for another would
    // be refused here.
    QTest::newRow("BMP") << encoded(".bmp", sample()) << unsigned(PictureBmp);
    QTest::newRow("PNG") << encoded(".png", sample()) << unsigned(PicturePng);
    QTest::newRow("JPEG") << encoded(".jpg", sample()) << unsigned(PictureJpeg);
    QTest::newRow("TIFF") << encoded(".tif", sample()) << unsigned(PictureTiff);
    // Grey 116 is the luma of the colour sample (0.299 * 200 + 0.587 * 90 + 0.114 * 30 = 116.05),
    // so this row passes the same brightness check as the others.
    QTest::newRow("grey BMP, any format") << encoded(".bmp", cv::Mat(12, 17, CV_8UC1, cv::Scalar(116)))
                                          << unsigned(kAnyPictureFormat);
}

void TestPictureFile::allowed_formats_read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(unsigned, allowed);
    // An empty reason is how a successful read shows. The brightness check that follows allows 3
    // levels either way, as JPEG is lossy and luma is rounded.
    const PictureRead grey = decode_picture(bytes, allowed, PictureColour::Grey);
    QCOMPARE(grey.reason, QString());
    QCOMPARE(grey.image.type(), CV_8UC1);
    QCOMPARE(grey.image.size(), cv::Size(17, 12));
    QVERIFY(qAbs(int(grey.image.at<uchar>(6, 8)) - 116) <= 3); // luma of red 200, green 90, blue 30

    // A colour read gives three channels even for the row whose file holds only one.
    const PictureRead colour = decode_picture(bytes, allowed, PictureColour::Colour);
    QCOMPARE(colour.image.type(), CV_8UC3);
    QCOMPARE(colour.image.size(), cv::Size(17, 12));
}

void TestPictureFile::refused_before_decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<unsigned>("allowed");
    QTest::addColumn<QString>("reason");
    const QString unknown = QStringLiteral("not a picture file of a known format");
    // The expected reason follows from the first bytes: pictures starting with "BM" get as far as
    // the size check, the others match no allowed format at all.
    for (const auto &row : orv_test::hostile_pictures())
        QTest::newRow(row.first) << row.second << unsigned(kAnyPictureFormat)
                                 << (row.second.startsWith("BM")
                                         ? QStringLiteral("declares 30000 x 30000 pixels, above 8192 x 8192 or empty")
                                         : unknown);
    QTest::newRow("empty") << QByteArray() << unsigned(kAnyPictureFormat) << QStringLiteral("empty file");
    QTest::newRow("text") << QByteArray("just text") << unsigned(kAnyPictureFormat) << unknown;
    QTest::newRow("GIF") << QByteArray("GIF89a\x01\0\x01\0", 10) << unsigned(kAnyPictureFormat) << unknown;
    QTest::newRow("PNG where only BMP is allowed")
        << encoded(".png", sample()) << unsigned(PictureBmp) << QStringLiteral("a PNG file, not BMP");
    // The reason names the allowed formats in the order BMP, PNG, JPEG.
    QTest::newRow("TIFF where BMP, PNG or JPEG is allowed")
        << encoded(".tif", sample()) << unsigned(PictureBmp | PicturePng | PictureJpeg)
        << QStringLiteral("a TIFF file, not BMP, PNG, JPEG");
    QTest::newRow("BMP cut in its header") << QByteArray("BM\x36\0\0\0", 6) << unsigned(PictureBmp)
                                           << QStringLiteral("BMP header cut short or damaged");
    QTest::newRow("BMP of width 0") << orv_test::rle_bmp_bomb(0, 10) << unsigned(PictureBmp)
                                    << QStringLiteral("declares 0 x 10 pixels, above 8192 x 8192 or empty");
    QTest::newRow("BMP one past the side limit") << orv_test::rle_bmp_bomb(8193, 1) << unsigned(PictureBmp)
                                                 << QStringLiteral("declares 8193 x 1 pixels, above 8192 x 8192 or empty");
    // A negative BMP height means rows stored from the top down. The magnitude of this one,
    // 2147483648, does not fit a signed 32-bit integer, so it has to be taken in a wider type to
    // be reported as it is here.
    QTest::newRow("top-down BMP of height -2147483648")
        << orv_test::rle_bmp_bomb(10, std::numeric_limits<qint32>::min()) << unsigned(PictureBmp)
        << QStringLiteral("declares 10 x 2147483648 pixels, above 8192 x 8192 or empty");
    QTest::newRow("PNG declaring 4294967295 x 1") << png_declaring(0xffffffffu, 1) << unsigned(PicturePng)
                                                  << QStringLiteral("declares 4294967295 x 1 pixels, above 8192 x 8192 or empty");
    // Twelve bytes keep the signature and the first chunk's length, but not the chunk's name.
    QTest::newRow("PNG without its header chunk") << encoded(".png", sample()).left(12) << unsigned(PicturePng)
                                                  << QStringLiteral("PNG header cut short or damaged");
    QTest::newRow("JPEG declaring 65535 wide") << jpeg_declaring_width(65535) << unsigned(PictureJpeg)
                                               << QStringLiteral("declares 65535 x 12 pixels, above 8192 x 8192 or empty");
    QTest::newRow("JPEG with image data before a frame header")
        << QByteArray("\xFF\xD8\xFF\xDA\0\x02", 6) << unsigned(PictureJpeg)
        << QStringLiteral("JPEG header cut short or damaged");
    QTest::newRow("TIFF declaring 100000 x 10") << tiff_with({{256, 100000}, {257, 10}}) << unsigned(PictureTiff)
                                                << QStringLiteral("declares 100000 x 10 pixels, above 8192 x 8192 or empty");
    // Tags 322 and 323 give the tile's sides. The picture itself is only 10 x 10; the reported
    // height is the tile's.
    QTest::newRow("TIFF of tiles 10 x 65536") << tiff_with({{256, 10}, {257, 10}, {322, 10}, {323, 65536}})
                                              << unsigned(PictureTiff)
                                              << QStringLiteral("declares 10 x 65536 pixels, above 8192 x 8192 or empty");
    // The later, harmless width of 10 must not hide the 9000 given before it.
    QTest::newRow("TIFF giving its width twice") << tiff_with({{256, 9000}, {257, 10}, {256, 10}})
                                                 << unsigned(PictureTiff)
                                                 << QStringLiteral("declares 9000 x 10 pixels, above 8192 x 8192 or empty");
    QTest::newRow("TIFF without a height") << tiff_with({{256, 10}}) << unsigned(PictureTiff)
                                           << QStringLiteral("TIFF header cut short or damaged");
    // "MM" makes the offset big-endian, 0x7F000000, far beyond these 8 bytes.
    QTest::newRow("TIFF directory past the end") << QByteArray("MM\0*\x7f\0\0\0", 8) << unsigned(PictureTiff)
                                                 << QStringLiteral("TIFF header cut short or damaged");
    // The two BMP headers take 54 bytes, so 6 bytes of pixels remain: the header checks pass and
    // the decoder is what fails.
    QTest::newRow("good BMP header, pixels missing") << encoded(".bmp", sample()).left(60) << unsigned(PictureBmp)
                                                     << QStringLiteral("BMP data cannot be decoded");
    // libjpeg fills a cut file with grey and only warns.
    cv::Mat texture(240, 320, CV_8UC3);
    // Noise compresses badly, which makes the file large enough that even its first hundredth
    // reaches past the headers. Otherwise that row would report a damaged header instead of the
    // missing end marker.
    cv::randu(texture, 0, 255);
    const QByteArray jpeg = encoded(".jpg", texture);
    const QString cut_jpeg = QStringLiteral("JPEG data cut short: no end marker");
    QTest::newRow("JPEG cut to 1 %") << jpeg.left(jpeg.size() / 100) << unsigned(PictureJpeg) << cut_jpeg;
    QTest::newRow("JPEG cut in its image data") << jpeg.left(jpeg.size() * 3 / 4) << unsigned(PictureJpeg) << cut_jpeg;
    // Leaves the 0xFF of the end marker without its second byte.
    QTest::newRow("JPEG less its last byte") << jpeg.left(jpeg.size() - 1) << unsigned(PictureJpeg) << cut_jpeg;
}

void TestPictureFile::refused_before_decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(unsigned, allowed);
    QFETCH(QString, reason);
    // The colour mode must change neither the refusal nor its wording.
    for (PictureColour colour : {PictureColour::Grey, PictureColour::Colour}) {
        const PictureRead read = decode_picture(bytes, allowed, colour);
        QVERIFY(read.image.empty());
        // `missing` is kept for files that cannot be opened; bad content has to leave it false.
        QVERIFY(!read.missing);
        QCOMPARE(read.reason, reason);
    }
}

// The limit is inclusive: a side of exactly 8192 pixels decodes.
void TestPictureFile::largest_side_reads()
{
    // `cv::Mat` takes rows before columns and `cv::Size` width before height, so this picture is
    // 8192 wide and 2 high.
    const QByteArray bytes = encoded(".png", cv::Mat(2, int(kMaxPictureSide), CV_8UC1, cv::Scalar(7)));
    const PictureRead read = decode_picture(bytes, PicturePng, PictureColour::Grey);
    QCOMPARE(read.reason, QString());
    QCOMPARE(read.image.size(), cv::Size(int(kMaxPictureSide), 2));
}

void TestPictureFile::file_level_refusals()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    const PictureRead missing = read_picture(dir.filePath(QStringLiteral("none.bmp")), PictureBmp,
                                             PictureColour::Grey);
    QVERIFY(missing.missing);
    QVERIFY(missing.image.empty());
    QCOMPARE(missing.reason, QStringLiteral("cannot be opened"));

    // A good picture, then padding up to one byte past the limit.
    const QString big = dir.filePath(QStringLiteral("big.bmp"));
    {
        // The inner scope closes the file, so that everything is written out before `read_picture`
        // opens it by name.
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(encoded(".bmp", sample())) > 0);
        QVERIFY(f.resize(kMaxPictureFileSize + 1));
    }
    const PictureRead large = read_picture(big, PictureBmp, PictureColour::Grey);
    QVERIFY(!large.missing);
    QVERIFY(large.image.empty());
    QCOMPARE(large.reason, QStringLiteral("larger than 67108864 bytes"));

    {
        // `QFile::resize` works by name on a file that is not open. Cutting off the one byte too
        // many brings the size to exactly the limit.
        QFile f(big);
        QVERIFY(f.resize(kMaxPictureFileSize));
    }
    // The size limit is inclusive, and the padding behind the pixel data does not disturb
    // decoding.
    const PictureRead at_limit = read_picture(big, PictureBmp, PictureColour::Grey);
    QCOMPARE(at_limit.reason, QString());
    QCOMPARE(at_limit.image.size(), cv::Size(17, 12));
}

QTEST_GUILESS_MAIN(TestPictureFile)
#include "tst_picture_file.moc"
