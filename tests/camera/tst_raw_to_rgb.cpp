// The colour conversion: every layout gives the right blue-green-red
// pixels, and bad arguments leave the destination alone.

#include "bayer_fixture.h"

#include <raw_to_rgb.h>

#include <QtTest>

#include <vector>

using namespace orv_sdk;

// Feeds raw_to_rgb24 synthetic Bayer mosaics built by the fixture and compares its output, three
// bytes per pixel in blue, green, red order, with the colours the mosaics were made from. The
// tests with a matching _data slot run once per table row, and Qt Test calls that slot first.
// Registering cv::Vec3b as a metatype lets a colour be a table column. Each test owns its buffers,
// so nothing carries over from one row to the next.
Q_DECLARE_METATYPE(cv::Vec3b)

class TestRawToRgb : public QObject
{
    Q_OBJECT

private slots:
    void uniform_colour_data();
    void uniform_colour();
    void edge_between_colours();
    void rejects_bad_arguments_data();
    void rejects_bad_arguments();
};

void TestRawToRgb::uniform_colour_data()
{
    // Qt Test wants the streamed type to match the column type exactly. std::int64_t can be long
    // where qint64 is long long, hence the casts in the rows.
    QTest::addColumn<qint64>("filter");
    QTest::addColumn<cv::Vec3b>("bgr");
    const struct {
        const char *name;
        std::int64_t filter;
    } layouts[] = {{"RG", ColorFilterBayerRG}, {"GB", ColorFilterBayerGB},
                   {"GR", ColorFilterBayerGR}, {"BG", ColorFilterBayerBG}};
    for (const auto &layout : layouts) {
        // The three channel values differ, so swapped channels show: red would come back as (220,
        // 40, 20).
        QTest::addRow("%s red", layout.name) << qint64(layout.filter) << cv::Vec3b(20, 40, 220);
        QTest::addRow("%s blue", layout.name) << qint64(layout.filter) << cv::Vec3b(210, 60, 10);
        QTest::addRow("%s green", layout.name) << qint64(layout.filter) << cv::Vec3b(30, 190, 70);
    }
}

void TestRawToRgb::uniform_colour()
{
    QFETCH(qint64, filter);
    QFETCH(cv::Vec3b, bgr);
    const int w = 16, h = 12;
    const cv::Mat raw = orv_test::uniform_mosaic(w, h, filter, bgr);
    // Starts black, so an interior pixel that the conversion leaves unwritten fails the
    // comparison.
    cv::Mat out(h, w, CV_8UC3, cv::Scalar::all(0));
    QCOMPARE(raw_to_rgb24(raw.data, out.data, w, h, 0, static_cast<std::int32_t>(filter), 1), Ok);
    // Interior pixels have all their neighbours: exact colour.
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x)
            QCOMPARE(out.at<cv::Vec3b>(y, x), bgr);
}

void TestRawToRgb::edge_between_colours()
{
    // Left half red, right half blue, RG layout: the halves keep their colours
    // away from the seam, so rows are neither flipped nor mirrored.
    const int w = 32, h = 8;
    const cv::Mat left = orv_test::uniform_mosaic(w, h, ColorFilterBayerRG, cv::Vec3b(0, 0, 250));
    const cv::Mat right = orv_test::uniform_mosaic(w, h, ColorFilterBayerRG, cv::Vec3b(250, 0, 0));
    // A plain cv::Mat copy would share its pixels with left; clone gives the buffer its own.
    cv::Mat raw = left.clone();
    // The seam is at column 16, an even one, so the pasted half continues the two-column RG
    // pattern without a phase shift.
    right(cv::Rect(w / 2, 0, w / 2, h)).copyTo(raw(cv::Rect(w / 2, 0, w / 2, h)));
    cv::Mat out(h, w, CV_8UC3);
    QCOMPARE(raw_to_rgb24(raw.data, out.data, w, h, 0, ColorFilterBayerRG, 1), Ok);
    QCOMPARE(out.at<cv::Vec3b>(4, 4), cv::Vec3b(0, 0, 250));
    // Column 27, eleven columns right of the seam. A mirrored row would show red here and blue at
    // column 4.
    QCOMPARE(out.at<cv::Vec3b>(4, w - 5), cv::Vec3b(250, 0, 0));
}

void TestRawToRgb::rejects_bad_arguments_data()
{
    QTest::addColumn<bool>("null_raw");
    QTest::addColumn<bool>("null_rgb");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("convert_type");
    QTest::addColumn<int>("filter");
    QTest::addColumn<int>("flip");
    // Each row spoils one argument of the same 8 x 8 call with type 0, filter 1 and flip 1, so a
    // wrong status points to that argument.
    QTest::newRow("null source") << true << false << 8 << 8 << 0 << 1 << 1;
    QTest::newRow("null destination") << false << true << 8 << 8 << 0 << 1 << 1;
    QTest::newRow("width 1") << false << false << 1 << 8 << 0 << 1 << 1;
    QTest::newRow("height 0") << false << false << 8 << 0 << 0 << 1 << 1;
    QTest::newRow("negative width") << false << false << -8 << 8 << 0 << 1 << 1;
    QTest::newRow("no colour filter") << false << false << 8 << 8 << 0 << 0 << 1;
    QTest::newRow("unknown layout") << false << false << 8 << 8 << 0 << 5 << 1;
    QTest::newRow("other interpolation") << false << false << 8 << 8 << 1 << 1 << 1;
    QTest::newRow("flip 0") << false << false << 8 << 8 << 0 << 1 << 0;
}

void TestRawToRgb::rejects_bad_arguments()
{
    QFETCH(bool, null_raw);
    QFETCH(bool, null_rgb);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, convert_type);
    QFETCH(int, filter);
    QFETCH(int, flip);
    std::vector<std::uint8_t> raw(64, 100);
    // Sized for 8 x 8 pixels of three bytes. The 7 is a marker that the last check expects to find
    // in all 192 bytes.
    std::vector<std::uint8_t> rgb(64 * 3, 7);
    QCOMPARE(raw_to_rgb24(null_raw ? nullptr : raw.data(), null_rgb ? nullptr : rgb.data(), width,
                          height, convert_type, filter, flip),
             ErrorInvalidParameter);
    QCOMPARE(rgb, std::vector<std::uint8_t>(64 * 3, 7));
}

QTEST_GUILESS_MAIN(TestRawToRgb)
#include "tst_raw_to_rgb.moc"
