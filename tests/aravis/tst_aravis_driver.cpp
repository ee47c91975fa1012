// The unchanged driver CameraDH on Aravis's fake camera, chosen as its
// clients choose it: ORV_CAMERA=aravis.

#include "fake_only_main.h"
#include "log_capture.h"

#include <aravis/aravis_sdk.h>
#include <camera_sdk.h>
#include <qcamerainterface.h>

#include <QCoreApplication>

#include <opencv2/core.hpp>

#include <memory>

namespace {

// Counts sig_image on the GUI thread and keeps a copy of the newest frame.
struct FrameWatch {
    explicit FrameWatch(CameraDH &cam) : cam(cam)
    {
        // `context` is the receiver, so the connection ends with the watch, and a frame signalled
        // from another thread is delivered only while this thread's event loop runs, as it does
        // inside QTRY_VERIFY_WITH_TIMEOUT and qWait.
        QObject::connect(&cam, &CameraDH::sig_image, &context, [this](cv::Mat *m) {
            ++emitted;
            pointer = m;
            // `emitted` counts every signal, `copied` only those whose matrix the driver
            // recognises and copies, so `copied` can stay behind.
            if (this->cam.is_frame_matrix(m) && this->cam.copy_frame_if_new(frame, seen))
                ++copied;
        });
    }
    CameraDH &cam;
    QObject context;
    int emitted = 0;
    int copied = 0;
    cv::Mat *pointer = nullptr;
    cv::Mat frame;
    std::uint64_t seen = 0;
};

orv_sdk::AravisConfig bayer_config()
{
    orv_sdk::AravisConfig config;
    config.interfaces = {"Fake"};
    config.features = "Width=1292 Height=964 PixelFormat=BayerRG8";
    return config;
}

} // namespace

// Each case makes its LogCapture before the driver, so that lines logged by the constructor are
// caught and the capture outlives the driver.
class TstAravisDriver : public QObject
{
    Q_OBJECT

    // Opens as the panel's open command does: count, open, free run,
    // trigger off, software source, start.
    static void open_like_the_panel(CameraDH &cam)
    {
        // A failed check in here returns from this helper only; the case is marked as failed but
        // runs on.
        QCOMPARE(cam.get_device_count(), 1);
        cam.open("192.168.0.50", 0);
        QVERIFY(cam.is_open());
        cam.set_camera_para(Type_QC_Freerun, 0.0);
        cam.set_trigger_mode_on(false);
        cam.set_trigger_mode(trig_software);
        cam.start();
    }

private slots:
    void greyFramesReachSigImage()
    {
        LogCapture log;
        CameraDH cam;
        // Nothing but the constructor has run yet, so these two lines must come from it; the
        // interface is the one use_fake_camera_only() put in the environment.
        QVERIFY(log.contains("GXInitLib ok"));
        QVERIFY(log.contains("aravis interfaces: Fake"));
        FrameWatch watch(cam);

        open_like_the_panel(cam);
        for (const char *line : {"camera open", "gray,1292,964", "GXRegisterCaptureCallback ok", "Type_QC_Freerun ok",
                                 "GX_TRIGGER_MODE_OFF", "trig_software ok", "GX_COMMAND_ACQUISITION_START ok"})
            QVERIFY2(log.contains(line), line);

        // Two copies, not one, show that frames keep coming after the first.
        QTRY_VERIFY_WITH_TIMEOUT(watch.copied >= 2, 20000);
        QVERIFY(cam.is_frame_matrix(watch.pointer));
        QCOMPARE(watch.frame.cols, 1292);
        QCOMPARE(watch.frame.rows, 964);
        QCOMPARE(watch.frame.type(), CV_8UC1);
        // The fake camera draws a pattern, not a flat picture.
        double low = 0, high = 0;
        // minMaxLoc takes a single channel only, which the CV_8UC1 check above ensures.
        cv::minMaxLoc(watch.frame, &low, &high);
        QVERIFY(high > low);

        // These settings are changed while the camera streams. The exposure has no log line
        // checked by itself; the search for "failed" below covers it.
        cam.set_exp_time(2500.0);
        cam.set_camera_para(Type_QC_Gain, 5.0);
        QVERIFY(log.contains("GX_FLOAT_GAIN ok"));
        cam.send_software_trigger_once();
        QVERIFY(log.contains("GX_COMMAND_TRIGGER_SOFTWARE once"));
        cam.set_trigger_mode(trig_hardware);
        QVERIFY(log.contains("trig_hardware ok"));
        QVERIFY(log.lines().filter("failed").isEmpty());
        QVERIFY(log.lines().filter("is not shown").isEmpty());
    }

    // A pixel format whose frames are dropped is named once at the open,
    // with the formats that are shown.
    void unshownPixelFormatIsNamed()
    {
        LogCapture log;
        orv_sdk::AravisConfig config = bayer_config();
        // Replaces the whole feature string of bayer_config(), so the size has to be given again
        // too; the interface stays Fake.
        config.features = "Width=64 Height=48 PixelFormat=Mono16";
        // The driver has to be built between these two calls to get this configuration; clearing
        // the default afterwards keeps it from the later cases.
        orv_sdk::set_default_sdk(orv_sdk::make_aravis_sdk(config));
        CameraDH cam;
        orv_sdk::set_default_sdk(nullptr);
        FrameWatch watch(cam);

        open_like_the_panel(cam);
        QCOMPARE(log.count(QStringLiteral("aravis PixelFormat Mono16 is not shown: the panel shows "
                                          "Mono8, BayerRG8, BayerGB8, BayerGR8, BayerBG8")),
                 1);
        // Gives frames time to arrive, so that zero copies means they were dropped, and shows that
        // the message is not repeated while streaming.
        QTest::qWait(300);
        QCOMPARE(watch.copied, 0);
        QCOMPARE(log.lines().filter("is not shown").size(), 1);
    }

    void colourFramesReachSigImage()
    {
        LogCapture log;
        orv_sdk::set_default_sdk(orv_sdk::make_aravis_sdk(bayer_config()));
        CameraDH cam;
        orv_sdk::set_default_sdk(nullptr);
        FrameWatch watch(cam);

        open_like_the_panel(cam);
        QVERIFY(log.contains("color"));
        QTRY_VERIFY_WITH_TIMEOUT(watch.copied >= 1, 20000);
        QCOMPARE(watch.frame.cols, 1292);
        QCOMPARE(watch.frame.rows, 964);
        // The camera sends one-channel Bayer data; three channels here mean that it was turned
        // into colour on the way.
        QCOMPARE(watch.frame.type(), CV_8UC3);
    }

    void closeStopsFramesAndReopenResumes()
    {
        LogCapture log;
        CameraDH cam;
        FrameWatch watch(cam);
        open_like_the_panel(cam);
        QTRY_VERIFY_WITH_TIMEOUT(watch.copied >= 1, 20000);

        cam.close();
        // Emissions queued before the close may still arrive; none after.
        QTest::qWait(200);
        const int closed = watch.emitted;
        QTest::qWait(300);
        QCOMPARE(watch.emitted, closed);

        // Without this, the lines of the first open would satisfy the checks on the second.
        log.clear();
        open_like_the_panel(cam);
        QVERIFY(log.contains("camera open"));
        QVERIFY(log.contains("GXRegisterCaptureCallback ok"));
        // `copied` still holds the first run's frames, so only a rise above this count proves that
        // the reopened camera delivers.
        const int before = watch.copied;
        QTRY_VERIFY_WITH_TIMEOUT(watch.copied > before, 20000);
        QCOMPARE(watch.frame.cols, 1292);
        QCOMPARE(watch.frame.rows, 964);
        QVERIFY(log.lines().filter("failed").isEmpty());
    }

    // The destructor closes a streaming camera and the library; a new
    // driver then finds the camera again.
    void destroyWhileStreaming()
    {
        LogCapture log;
        {
            // Held by pointers to fix the order of destruction: the watch refers to the driver and
            // goes first, then the driver goes while still streaming, with no close() from the
            // test.
            auto cam = std::make_unique<CameraDH>();
            auto watch = std::make_unique<FrameWatch>(*cam);
            open_like_the_panel(*cam);
            QTRY_VERIFY_WITH_TIMEOUT(watch->copied >= 1, 20000);
            watch.reset();
            cam.reset();
        }
        QVERIFY(log.contains("close camera"));
        CameraDH again;
        QCOMPARE(again.get_device_count(), 1);
    }
};

// The macro sets the environment before the application and the test object exist; no window is
// needed, only an event loop, so QCoreApplication is enough.
ORV_ARAVIS_TEST_MAIN(TstAravisDriver, QCoreApplication)
#include "tst_aravis_driver.moc"
