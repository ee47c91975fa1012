// The virtual camera showing pictures from an image file or a folder,
// fitted to the sensor.

#include "bad_pictures.h"
#include "log_capture.h"
#include "open_virtual_camera.h"
#include "special_files.h"

#include <virtual_camera/source_images.h>

#include <QTemporaryDir>
#include <QtTest>
#include <opencv2/imgcodecs.hpp>

using namespace orv_sdk;
using orv_test::OpenCamera;

class TestVirtualCameraSources : public QObject
{
    Q_OBJECT

private slots:
    void image_file_source();
    void folder_source_cycles();
    void unreadable_source_shows_the_board_data();
    void unreadable_source_shows_the_board();
    void special_source_shows_the_board_data();
    void special_source_shows_the_board();
    void folder_is_read_up_to_a_pixel_budget();
};

void TestVirtualCameraSources::image_file_source()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // 200 x 100, left half white, right half black: fitted to 160 x 120 it
    // becomes 160 x 80, centred with black bands of 20 rows.
    cv::Mat picture(100, 200, CV_8UC3, cv::Scalar::all(0));
    // The rectangle is a view of the same pixels, so setTo whitens the left half of the picture
    // itself.
    picture(cv::Rect(0, 0, 100, 100)).setTo(cv::Scalar::all(255));
    const QString file = dir.filePath(QStringLiteral("part.png"));
    QVERIFY(cv::imwrite(file.toStdString(), picture));

    VirtualCameraConfig config = OpenCamera::quiet();
    config.source = file.toStdString();
    OpenCamera open(config);
    QCOMPARE(open.cam.send_command(open.handle, FeatureAcquisitionStart), Ok);
    QVERIFY(open.sink.wait_for(1));
    const FrameData record = open.sink.last_record();
    QCOMPARE(record.width, 160);
    QCOMPARE(record.height, 120);
    std::vector<std::uint8_t> bytes = open.sink.last_bytes();
    const cv::Mat grey(120, 160, CV_8UC1, bytes.data());
    // The picture covers rows 20 to 99, so rows 5 and 114 lie in the bands and row 60 in the
    // middle. Columns 40 and 120 are the centres of the halves, far from the seam where scaling
    // may blend.
    QCOMPARE(int(grey.at<std::uint8_t>(5, 40)), 0);    // band above
    QCOMPARE(int(grey.at<std::uint8_t>(60, 40)), 255); // white half
    QCOMPARE(int(grey.at<std::uint8_t>(60, 120)), 0);  // black half
    QCOMPARE(int(grey.at<std::uint8_t>(114, 40)), 0);  // band below
}

void TestVirtualCameraSources::folder_source_cycles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Already the size of the sensor and of one even grey, so the pixel read later must be exactly
    // 50 or 200.
    QVERIFY(cv::imwrite(dir.filePath(QStringLiteral("a.png")).toStdString(),
                        cv::Mat(120, 160, CV_8UC3, cv::Scalar::all(50))));
    QVERIFY(cv::imwrite(dir.filePath(QStringLiteral("b.bmp")).toStdString(),
                        cv::Mat(120, 160, CV_8UC3, cv::Scalar::all(200))));
    // A picture by name only. If it counted as one, the sequence would have a period of three
    // instead of two.
    QFile junk(dir.filePath(QStringLiteral("c.jpg")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not an image");
    junk.close();

    VirtualCameraConfig config = OpenCamera::quiet();
    config.source = dir.path().toStdString();
    OpenCamera open(config);
    // With triggers, each pass of the loop gets exactly one frame; in free run, pictures could go
    // by between two reads.
    QCOMPARE(open.cam.set_enum(open.handle, FeatureTriggerMode, TriggerModeOn), Ok);
    QCOMPARE(open.cam.send_command(open.handle, FeatureAcquisitionStart), Ok);
    std::vector<int> seen;
    for (int i = 1; i <= 4; ++i) {
        open.cam.send_command(open.handle, FeatureTriggerSoftware);
        QVERIFY(open.sink.wait_for(i));
        // Row 60, column 80: index 60 * 160 + 80 = 9680. at() throws if the frame is shorter than
        // that.
        seen.push_back(open.sink.last_bytes().at(60 * 160 + 80));
    }
    // Frames 1..4 show b, a, b, a (frame number modulo the picture count).
    QCOMPARE(seen, (std::vector<int>{200, 50, 200, 50}));
}

void TestVirtualCameraSources::unreadable_source_shows_the_board_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << false << QByteArray() << QStringLiteral("cannot be opened");
    QTest::newRow("not an image") << true << QByteArray("not an image")
                                  << QStringLiteral("not a picture file of a known format");
    // Content that starts with the BMP signature "BM" is recognised and refused for its declared
    // size; the rest is refused as an unknown format.
    for (const auto &row : orv_test::hostile_pictures())
        QTest::newRow(row.first) << true << row.second
                                 << (row.second.startsWith("BM")
                                         ? QStringLiteral("declares 30000 x 30000 pixels, above 8192 x 8192 or empty")
                                         : QStringLiteral("not a picture file of a known format"));
}

// A source the picture reader refuses is named with the reason, and the
// camera shows its board instead.
void TestVirtualCameraSources::unreadable_source_shows_the_board()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The name ends in .bmp whatever the content, so the reason expected in each row has to come
    // from the bytes.
    const QString file = dir.filePath(QStringLiteral("source.bmp"));
    if (exists) {
        // Scoped to this block, so the file is flushed and closed before the camera reads it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), qint64(content.size()));
    }
    VirtualCameraConfig config = OpenCamera::quiet();
    config.source = file.toStdString();
    // Must exist before the camera opens, or a message logged during opening would be missed.
    LogCapture log;
    OpenCamera open(config);
    QCOMPARE(open.cam.send_command(open.handle, FeatureAcquisitionStart), Ok);
    QVERIFY(open.sink.wait_for(1));
    // Exactly one message: the refusal is not repeated for each frame. The two-argument arg fills
    // both places in one pass, so a percent sign in the path cannot be taken for a placeholder.
    QCOMPARE(log.count(QStringLiteral("virtual camera: cannot read %1: %2").arg(file, reason)), 1);
    std::vector<std::uint8_t> bytes = open.sink.last_bytes();
    const cv::Mat grey(120, 160, CV_8UC1, bytes.data());
    double low = 0, high = 0;
    cv::minMaxLoc(grey, &low, &high);
    QVERIFY(high - low > 100); // a picture, not a blank
}

void TestVirtualCameraSources::special_source_shows_the_board_data()
{
    QTest::addColumn<orv_test::SpecialFile>("kind");
    for (const auto kind : {orv_test::SpecialFile::Fifo, orv_test::SpecialFile::LinkToFifo,
                            orv_test::SpecialFile::LinkToDevice})
        QTest::newRow(orv_test::special_file_name(kind)) << kind;
}

// A FIFO or a device as the source would block the open, or read forever:
// it is refused before it is opened, and the camera shows its board.
void TestVirtualCameraSources::special_source_shows_the_board()
{
    QFETCH(orv_test::SpecialFile, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("source.png"));
    if (!orv_test::make_special_file(kind, file))
        QSKIP("no such file on this platform");
    LogCapture log;
    std::vector<cv::Mat> images{cv::Mat(2, 2, CV_8UC3)};
    QVERIFY(orv_test::returns_promptly([&] { images = load_source_images(file.toStdString(), 160, 120); }, file));
    QVERIFY(images.empty());
    QCOMPARE(log.count(QStringLiteral("virtual camera: cannot read %1: not a regular file").arg(file)), 1);
}

// A folder of many large pictures is read only up to the budget of decoded
// pixels, in name order, so that opening the camera stays short.
void TestVirtualCameraSources::folder_is_read_up_to_a_pixel_budget()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (int i = 0; i < 6; ++i)
        QVERIFY(cv::imwrite(dir.filePath(QStringLiteral("%1.png").arg(i)).toStdString(),
                            cv::Mat(100, 200, CV_8UC3, cv::Scalar::all(10 + 40 * i))));
    LogCapture log;
    const std::vector<cv::Mat> images = load_source_images(dir.path().toStdString(), 160, 120, 100, 50000);
    QCOMPARE(images.size(), std::size_t(3)); // 20000 pixels each: the third passes the budget
    QCOMPARE(int(images[2].at<cv::Vec3b>(60, 80)[0]), 90);
    QCOMPARE(log.count(QStringLiteral("virtual camera: using the first 3 of 6 images, 60000 pixels read")), 1);
    QCOMPARE(load_source_images(dir.path().toStdString(), 160, 120).size(), std::size_t(6));
}

QTEST_GUILESS_MAIN(TestVirtualCameraSources)
#include "tst_virtual_camera_sources.moc"
