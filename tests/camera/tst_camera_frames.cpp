// Frames through CameraDH: the callback's copy and colour conversion, the
// queued pointer to a receiver on the GUI thread, frames that are dropped,
// the frame matrix across re-opens, and the virtual camera behind the driver.

#include "bayer_fixture.h"
#include "driver_fixture.h"
#include "frame_receiver.h"

#include <virtual_camera/virtual_camera.h>

#include <QtTest>

#include <chrono>
#include <thread>

using namespace orv_sdk;
using orv_test::Driver;
using orv_test::FrameReceiver;

// Checks that a frame handed to the driver's callback reaches the receiver whole, once and on the
// right thread. Most tests script the SDK: they configure a sensor, open the camera, attach a
// receiver, deliver frames and run the event loop until the pointers arrive, then compare the
// copies with what was sent. The last two install a virtual camera as the default SDK instead, a
// process-wide setting that cleanup() resets. Configuration comes before open(), and the default
// SDK before the camera is constructed. The metatype lets a ScriptedFrame travel as a test data
// column.
Q_DECLARE_METATYPE(orv_sdk::ScriptedFrame)

namespace {

// Each byte mixes column, row and seed, so shifted or swapped rows show up. With width 64 and seed
// 1, byte 65 is (455 + 1 + 1) & 0xff = 201. Seeds less than 256 apart differ in every byte, so a
// test can tell which frame it sees.
ScriptedFrame pattern_frame(int width, int height, int seed = 0)
{
    ScriptedFrame frame = ScriptedFrame::filled(width, height, 0);
    for (std::size_t i = 0; i < frame.bytes.size(); ++i)
        frame.bytes[i] = static_cast<std::uint8_t>((i * 7 + i / width + seed) & 0xff);
    return frame;
}

// The copy length comes from the frame, not from the matrix: `raw` must be continuous, with one
// byte per pixel.
ScriptedFrame raw_frame(const cv::Mat &raw)
{
    ScriptedFrame frame = ScriptedFrame::filled(raw.cols, raw.rows, 0, PixelBayer8);
    std::memcpy(frame.bytes.data(), raw.data, frame.bytes.size());
    return frame;
}

cv::Mat as_matrix(const ScriptedFrame &frame)
{
    // The Mat constructor only wraps the vector's bytes, hence the const_cast; clone() gives the
    // result its own storage, so it may outlive the frame.
    return cv::Mat(frame.height, frame.width, CV_8UC1, const_cast<std::uint8_t *>(frame.bytes.data())).clone();
}

bool same(const cv::Mat &a, const cv::Mat &b)
{
    // Size and type are compared first because cv::norm throws on matrices that do not match. A
    // maximum difference of 0 means every element is equal.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot with the _data suffix
// exists. The tests share no members; each builds its own camera.
class TestCameraFrames : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test and data row, also after a failed check has returned early, so no
    // virtual camera carries over into the next one.
    void cleanup() { set_default_sdk(nullptr); }
    void grey_frame();
    void colour_frame_data();
    void colour_frame();
    void dropped_frames_data();
    void dropped_frames();
    void two_frames_before_the_gui_thread_runs();
    void copy_frame_if_new();
    void reopen_same_geometry_reuses_the_matrix_data();
    void reopen_same_geometry_reuses_the_matrix();
    void reopen_new_geometry_keeps_the_old_matrix();
    void destruction_while_frames_arrive();
    void virtual_camera_free_run_and_stop();
    void virtual_camera_one_frame_per_trigger();
};

void TestCameraFrames::grey_frame()
{
    Driver d;
    d.sdk->configure_grey(64, 48);
    d.cam->open("192.168.0.10", 0);
    FrameReceiver receiver(d.cam.get());
    const ScriptedFrame frame = pattern_frame(64, 48);
    d.sdk->deliver_async({frame});
    // The frame comes from another thread and its pointer is queued, so the check has to keep
    // running the event loop until it arrives.
    QTRY_COMPARE(receiver.pointers.size(), std::size_t(1));
    QVERIFY(!receiver.off_thread);
    QVERIFY(!receiver.foreign_pointer);
    QCOMPARE(receiver.copies.size(), std::size_t(1));
    const cv::Mat &shown = receiver.copies.front();
    QCOMPARE(shown.type(), CV_8UC1);
    QCOMPARE(shown.rows, 48);
    QCOMPARE(shown.cols, 64);
    QVERIFY(same(shown, as_matrix(frame)));
    QCOMPARE(d.cam->frame_count(), 1u);
}

void TestCameraFrames::colour_frame_data()
{
    QTest::addColumn<qint64>("filter");
    QTest::newRow("RG") << qint64(ColorFilterBayerRG);
    QTest::newRow("GB") << qint64(ColorFilterBayerGB);
    QTest::newRow("GR") << qint64(ColorFilterBayerGR);
    QTest::newRow("BG") << qint64(ColorFilterBayerBG);
}

void TestCameraFrames::colour_frame()
{
    QFETCH(qint64, filter);
    Driver d;
    d.sdk->configure_colour(64, 48, filter);
    d.cam->open("192.168.0.10", 0);
    FrameReceiver receiver(d.cam.get());
    // An orange picture: red high, green middle, blue low.
    const cv::Vec3b orange(30, 100, 200);
    d.sdk->deliver_async({raw_frame(orv_test::uniform_mosaic(64, 48, filter, orange))});
    QTRY_COMPARE(receiver.copies.size(), std::size_t(1));
    const cv::Mat &shown = receiver.copies.front();
    QCOMPARE(shown.type(), CV_8UC3);
    QCOMPARE(shown.size(), cv::Size(64, 48));
    QCOMPARE(shown.at<cv::Vec3b>(24, 32), orange);
    // Leaves out a border of two pixels, where demosaicing lacks a full neighbourhood: columns 2
    // to 61 and rows 2 to 45 are checked.
    const cv::Rect inner(2, 2, 60, 44);
    QVERIFY(same(shown(inner).clone(), cv::Mat(inner.size(), CV_8UC3, cv::Scalar(orange))));
}

void TestCameraFrames::dropped_frames_data()
{
    QTest::addColumn<bool>("colour");
    QTest::addColumn<orv_sdk::ScriptedFrame>("bad");
    const int w = 64, h = 48;
    // Seed 99 differs from the good frame's seed 1 in every byte, so any part of a bad frame that
    // got through would be visible. The frame is rebuilt for nearly every row to keep each to its
    // own defect.
    ScriptedFrame f = pattern_frame(w, h, 99);
    f.status = -1;
    QTest::newRow("status -1") << false << f;
    f.status = 1;
    QTest::newRow("status 1 (incomplete)") << false << f;
    f = pattern_frame(w + 2, h, 99);
    QTest::newRow("wider") << false << f;
    f = pattern_frame(w, h - 2, 99);
    QTest::newRow("lower") << false << f;
    f = pattern_frame(w, h, 99);
    // The geometry still says 64 x 48 = 3072 pixels while 3136 bytes arrive; only the byte count
    // can give this frame away.
    f.bytes.resize(f.bytes.size() + 64);
    QTest::newRow("more bytes than the matrix") << false << f;
    f = pattern_frame(w, h, 99);
    f.bytes.resize(f.bytes.size() - 1);
    QTest::newRow("fewer bytes than the matrix") << false << f;
    f = pattern_frame(w, h, 99);
    f.null_buffer = true;
    QTest::newRow("no buffer") << false << f;
    f = pattern_frame(w, h, 99);
    // Converted to an unsigned type, -5 would become a huge length, so the sign matters before any
    // copy.
    f.image_size = -5;
    f.bytes.clear();
    QTest::newRow("negative size") << false << f;
    f = pattern_frame(w, h, 99);
    f.bytes.resize(f.bytes.size() + 1);
    QTest::newRow("colour, more than the staging buffer") << true << f;
    f = pattern_frame(w, h, 99);
    f.bytes.resize(f.bytes.size() / 2);
    QTest::newRow("colour, fewer bytes than pixels") << true << f;
    f = pattern_frame(w + 2, h, 99);
    QTest::newRow("colour, wider") << true << f;
}

void TestCameraFrames::dropped_frames()
{
    QFETCH(bool, colour);
    QFETCH(orv_sdk::ScriptedFrame, bad);
    Driver d;
    if (colour)
        d.sdk->configure_colour(64, 48, ColorFilterBayerRG);
    else
        d.sdk->configure_grey(64, 48);
    d.cam->open("192.168.0.10", 0);
    FrameReceiver receiver(d.cam.get());
    const ScriptedFrame good = pattern_frame(64, 48, 1);
    // The good frame goes first so that the bad one has valid content it could overwrite.
    d.sdk->deliver_async({good, bad});
    QVERIFY(d.sdk->wait_delivered());
    QCOMPARE(d.sdk->delivered_count(), 2u);
    QTRY_COMPARE(receiver.pointers.size(), std::size_t(1));
    // Both callbacks have finished, so a pointer wrongly emitted for the bad frame would already
    // be queued; this pass would bring it out.
    QCoreApplication::processEvents();
    QCOMPARE(receiver.pointers.size(), std::size_t(1));
    QCOMPARE(d.cam->frame_count(), 1u);
    // The good frame's content stays.
    cv::Mat now;
    // Starting from 0 makes the current frame count as new here, although the receiver has already
    // copied it: each reader keeps its own number.
    std::uint64_t seen = 0;
    QVERIFY(d.cam->copy_frame_if_new(now, seen));
    QVERIFY(same(now, receiver.copies.front()));
    // A colour frame is demosaiced, so its matrix cannot be compared with the raw bytes.
    if (!colour)
        QVERIFY(same(now, as_matrix(good)));
}

void TestCameraFrames::two_frames_before_the_gui_thread_runs()
{
    Driver d;
    d.sdk->configure_grey(64, 48);
    d.cam->open("192.168.0.10", 0);
    FrameReceiver receiver(d.cam.get());
    const ScriptedFrame second = pattern_frame(64, 48, 2);
    d.sdk->deliver_async({pattern_frame(64, 48, 1), second});
    // The GUI thread is held here while both frames arrive.
    QVERIFY(d.sdk->wait_delivered());
    // Nothing has run the event loop yet, so both pointers are still queued.
    QCOMPARE(receiver.pointers.size(), std::size_t(0));
    QCoreApplication::processEvents();
    QCOMPARE(receiver.pointers.size(), std::size_t(2));
    QCOMPARE(receiver.pointers[0], receiver.pointers[1]);
    QVERIFY(d.cam->is_frame_matrix(receiver.pointers[0]));
    // Both calls see the newest content; only the first finds it new.
    QCOMPARE(receiver.copies.size(), std::size_t(1));
    QVERIFY(same(receiver.copies[0], as_matrix(second)));
    // The number jumps from 0 to 2: the first frame was overwritten before anyone copied it.
    QCOMPARE(receiver.seen, 2u);
}

void TestCameraFrames::copy_frame_if_new()
{
    Driver d;
    d.sdk->configure_grey(64, 48);
    // An odd size and value, to show that a refused copy leaves the destination alone.
    cv::Mat dst(2, 2, CV_8UC1, cv::Scalar(5));
    std::uint64_t seen = 0;
    QVERIFY(!d.cam->copy_frame_if_new(dst, seen)); // not open
    d.cam->open("192.168.0.10", 0);
    QVERIFY(!d.cam->copy_frame_if_new(dst, seen)); // no frame yet
    QCOMPARE(dst.size(), cv::Size(2, 2));
    QCOMPARE(seen, 0u);
    const ScriptedFrame first = pattern_frame(64, 48, 1);
    QVERIFY(d.sdk->deliver_now(first)); // on this thread: the emission goes direct
    QVERIFY(d.cam->copy_frame_if_new(dst, seen));
    QCOMPARE(seen, 1u);
    QVERIFY(same(dst, as_matrix(first)));
    QVERIFY(!d.cam->copy_frame_if_new(dst, seen));
    const ScriptedFrame second = pattern_frame(64, 48, 2);
    // Two deliveries without a copy between them: the next copy takes `seen` from 1 to 3 and skips
    // frame 2.
    d.sdk->deliver_now(second);
    d.sdk->deliver_now(second);
    QVERIFY(d.cam->copy_frame_if_new(dst, seen));
    QCOMPARE(seen, 3u);
    QCOMPARE(d.cam->frame_count(), 3u);
    // A number ahead of the camera's count of 3 yields no copy: new means greater than `seen`, not
    // merely different from it.
    std::uint64_t ahead = 10;
    QVERIFY(!d.cam->copy_frame_if_new(dst, ahead));
}

void TestCameraFrames::reopen_same_geometry_reuses_the_matrix_data()
{
    QTest::addColumn<bool>("colour");
    QTest::newRow("grey") << false;
    QTest::newRow("colour") << true;
}

void TestCameraFrames::reopen_same_geometry_reuses_the_matrix()
{
    QFETCH(bool, colour);
    Driver d;
    if (colour)
        d.sdk->configure_colour(64, 48, ColorFilterBayerBG);
    else
        d.sdk->configure_grey(64, 48);
    d.cam->open("192.168.0.10", 0);
    FrameReceiver receiver(d.cam.get());
    d.sdk->deliver_async({pattern_frame(64, 48, 1)});
    QTRY_COMPARE(receiver.pointers.size(), std::size_t(1));
    for (int round = 0; round < 3; ++round) {
        d.cam->close();
        d.cam->open("192.168.0.10", 0);
        d.sdk->deliver_async({pattern_frame(64, 48, 2 + round)});
        // Waits for this round's frame before the next close(). Rounds 0, 1 and 2 bring the total
        // to 2, 3 and 4 pointers.
        QTRY_COMPARE(receiver.pointers.size(), std::size_t(2 + round));
    }
    for (cv::Mat *p : receiver.pointers)
        QCOMPARE(p, receiver.pointers.front());
    QVERIFY(!receiver.foreign_pointer);
    // One copy per frame: the receiver lives across the re-opens and still finds each later frame
    // new.
    QCOMPARE(receiver.copies.size(), std::size_t(4));
    QCOMPARE(receiver.copies.back().type(), colour ? CV_8UC3 : CV_8UC1);
}

void TestCameraFrames::reopen_new_geometry_keeps_the_old_matrix()
{
    Driver d;
    d.sdk->configure_grey(64, 48);
    d.cam->open("192.168.0.10", 0);
    FrameReceiver receiver(d.cam.get());
    const ScriptedFrame grey = pattern_frame(64, 48, 1);
    d.sdk->deliver_async({grey});
    QTRY_COMPARE(receiver.pointers.size(), std::size_t(1));
    // Kept across the re-open like a pointer still waiting in the event queue; freeing its matrix
    // would leave it dangling.
    cv::Mat *old = receiver.pointers.front();

    d.cam->close();
    d.sdk->configure_colour(32, 24, ColorFilterBayerRG);
    d.cam->open("192.168.0.10", 0);
    d.sdk->deliver_async({raw_frame(orv_test::uniform_mosaic(32, 24, ColorFilterBayerRG, {10, 20, 30}))});
    QTRY_COMPARE(receiver.pointers.size(), std::size_t(2));
    cv::Mat *current = receiver.pointers.back();
    QVERIFY(current != old);
    QVERIFY(d.cam->is_frame_matrix(current));
    QVERIFY(!d.cam->is_frame_matrix(old));
    // The earlier pointer still reaches its matrix, content and all.
    QCOMPARE(old->size(), cv::Size(64, 48));
    QCOMPARE(old->type(), CV_8UC1);
    QVERIFY(same(*old, as_matrix(grey)));
    QCOMPARE(current->type(), CV_8UC3);
    QCOMPARE(receiver.copies.back().size(), cv::Size(32, 24));
}

void TestCameraFrames::destruction_while_frames_arrive()
{
    Driver d;
    d.sdk->configure_grey(64, 48);
    d.cam->open("192.168.0.10", 0);
    d.cam->start();
    std::vector<ScriptedFrame> frames(300, pattern_frame(64, 48));
    d.sdk->deliver_async(std::move(frames));
    // Makes sure delivery is under way before the camera is destroyed.
    QTRY_VERIFY(d.sdk->delivered_count() > 0);
    d.cam.reset();
    // Unregistered before the driver went: the rest finds no callback.
    QVERIFY(!d.sdk->has_callback());
    // Only frames that find a callback are counted. If 12 of the 300 got through, the other 288
    // must leave the count at 12. A callback still running after reset() would use a destroyed
    // object.
    const std::uint64_t at_destruction = d.sdk->delivered_count();
    QVERIFY(d.sdk->wait_delivered());
    QCOMPARE(d.sdk->delivered_count(), at_destruction);
    QCOMPARE(d.sdk->calls_of(ScriptedOp::UnregisterCaptureCallback).size(), 1);
}

void TestCameraFrames::virtual_camera_free_run_and_stop()
{
    VirtualCameraConfig config;
    config.width = 160;
    config.height = 120;
    config.fps = 100.0;
    // Must come before the camera is constructed, since that is when it takes up the default SDK.
    set_default_sdk(std::make_shared<VirtualCamera>(config));
    CameraDH cam;
    FrameReceiver receiver(&cam);
    QVERIFY(cam.get_device_count() > 0);
    cam.open("192.168.0.10", 0);
    QVERIFY(cam.is_open());
    cam.set_camera_para(Type_QC_Freerun, 0.0);
    cam.set_trigger_mode_on(false);
    cam.set_trigger_mode(trig_software);
    cam.start();
    QTRY_VERIFY(receiver.copies.size() >= 3);
    QVERIFY(!receiver.off_thread);
    QVERIFY(!receiver.foreign_pointer);
    QCOMPARE(receiver.copies.back().size(), cv::Size(160, 120));
    cam.stop();
    // Takes in pointers queued before stop(); otherwise they would arrive during the wait below
    // and look like new frames.
    QCoreApplication::processEvents();
    const std::size_t stopped = receiver.pointers.size();
    const std::uint64_t frames = cam.frame_count();
    // At 100 frames a second, a camera still streaming would send about eight frames in this time.
    QTest::qWait(80);
    QCOMPARE(receiver.pointers.size(), stopped);
    QCOMPARE(cam.frame_count(), frames);
    // The last frame stays in the matrix.
    cv::Mat last;
    std::uint64_t seen = 0;
    QVERIFY(cam.copy_frame_if_new(last, seen));
    QVERIFY(same(last, receiver.copies.back()));
    cam.close();
    QVERIFY(!cam.is_open());
}

void TestCameraFrames::virtual_camera_one_frame_per_trigger()
{
    VirtualCameraConfig config;
    config.width = 160;
    config.height = 120;
    config.color = true;
    set_default_sdk(std::make_shared<VirtualCamera>(config));
    CameraDH cam;
    FrameReceiver receiver(&cam);
    cam.open("192.168.0.10", 0);
    cam.set_trigger_mode_on(true);
    cam.set_trigger_mode(trig_software);
    cam.send_software_trigger_once(); // starts acquisition, then triggers
    QTRY_COMPARE(receiver.pointers.size(), std::size_t(1));
    // Gives an unwanted second frame time to arrive; the check above passes as soon as the first
    // one is there.
    QTest::qWait(80);
    QCOMPARE(receiver.pointers.size(), std::size_t(1));
    cam.send_software_trigger_once();
    QTRY_COMPARE(receiver.pointers.size(), std::size_t(2));
    QCOMPARE(receiver.copies.back().type(), CV_8UC3);
    QCOMPARE(cam.frame_count(), 2u);
}

// Creates a QCoreApplication, which gives queued calls an event loop without needing a display.
QTEST_GUILESS_MAIN(TestCameraFrames)
#include "tst_camera_frames.moc"
