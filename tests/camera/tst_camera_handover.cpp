// The hand-over under load: frames written by the provider's thread while
// the GUI thread copies them. Every copy must be one whole frame, never a
// mix of two; ThreadSanitizer runs this too.

#include "bayer_fixture.h"
#include "driver_fixture.h"
#include "frame_receiver.h"

#include <virtual_camera/virtual_camera.h>

#include <QtTest>

using namespace orv_sdk;
using orv_test::Driver;
using orv_test::FrameReceiver;

namespace {

// True when every byte of `m` has one value.
bool uniform(const cv::Mat &m)
{
    double low = 0, high = 0;
    cv::minMaxLoc(m.reshape(1), &low, &high);
    return low == high;
}

} // namespace

class TestCameraHandover : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { set_default_sdk(nullptr); }
    void stress_data();
    void stress();
    void virtual_camera_stream();
};

void TestCameraHandover::stress_data()
{
    QTest::addColumn<bool>("colour");
    QTest::newRow("grey") << false;
    QTest::newRow("colour") << true;
}

void TestCameraHandover::stress()
{
    QFETCH(bool, colour);
    const int w = 96, h = 64, count = 2000;
    Driver d;
    if (colour)
        d.sdk->configure_colour(w, h, ColorFilterBayerGR);
    else
        d.sdk->configure_grey(w, h);
    d.cam->open("192.168.0.10", 0);
    FrameReceiver receiver(d.cam.get());

    // Frame i is uniform in the value i % 251 (a grey picture for the colour
    // sensor, so the demosaic keeps it uniform).
    std::vector<ScriptedFrame> frames;
    frames.reserve(count);
    for (int i = 0; i < count; ++i) {
        const auto v = static_cast<std::uint8_t>(i % 251);
        frames.push_back(ScriptedFrame::filled(w, h, v, colour ? PixelBayer8 : PixelMono8));
    }
    d.sdk->deliver_async(std::move(frames));

    std::uint64_t seen = 0;
    std::uint64_t copies = 0;
    cv::Mat copy;
    while (d.sdk->delivered_count() < static_cast<std::uint64_t>(count)) {
        const std::uint64_t before = seen;
        if (d.cam->copy_frame_if_new(copy, seen)) {
            ++copies;
            QVERIFY(seen > before);
            QVERIFY2(uniform(copy), "a copy mixes two frames");
        }
        QCoreApplication::processEvents();
    }
    QVERIFY(d.sdk->wait_delivered());
    QTRY_COMPARE(receiver.pointers.size(), std::size_t(count));
    QVERIFY(!receiver.off_thread);
    QVERIFY(!receiver.foreign_pointer);
    for (const cv::Mat &m : receiver.copies)
        QVERIFY2(uniform(m), "a copy in the slot mixes two frames");
    QVERIFY(copies + receiver.copies.size() > 0);
    QCOMPARE(d.cam->frame_count(), std::uint64_t(count));
    // The newest frame is the last one delivered.
    std::uint64_t fresh = 0;
    QVERIFY(d.cam->copy_frame_if_new(copy, fresh));
    QCOMPARE(int(copy.data[0]), (count - 1) % 251);
}

void TestCameraHandover::virtual_camera_stream()
{
    VirtualCameraConfig config;
    config.width = 160;
    config.height = 120;
    config.fps = 200.0;
    set_default_sdk(std::make_shared<VirtualCamera>(config));
    CameraDH cam;
    FrameReceiver receiver(&cam);
    cam.open("192.168.0.10", 0);
    cam.set_trigger_mode_on(false);
    cam.start();
    QTRY_VERIFY_WITH_TIMEOUT(receiver.copies.size() >= 20, 20000);
    // Settings change while frames flow.
    cam.set_exp_time(2500.0);
    cam.set_camera_para(Type_QC_Gain, 6.0);
    cam.set_trigger_mode_on(true);
    cam.send_software_trigger_once();
    cam.set_trigger_mode_on(false);
    const std::size_t before = receiver.copies.size();
    QTRY_VERIFY_WITH_TIMEOUT(receiver.copies.size() >= before + 10, 20000);
    cam.close();
    QCoreApplication::processEvents();
    QVERIFY(!receiver.off_thread);
    QVERIFY(!receiver.foreign_pointer);
    for (const cv::Mat &m : receiver.copies)
        QCOMPARE(m.size(), cv::Size(160, 120));
}

QTEST_GUILESS_MAIN(TestCameraHandover)
#include "tst_camera_handover.moc"
