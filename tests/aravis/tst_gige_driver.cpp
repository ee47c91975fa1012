// The driver CameraDH on a real GigE Vision camera: Aravis's simulator on
// 127.0.0.1, over the protocol's discovery, control channel and stream.

#include "gige_main.h"
#include "gv_simulator.h"
#include "log_capture.h"

#include <camera_sdk.h>
#include <qcamerainterface.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <memory>

namespace {

// Returns a camera that is open and started, or null when no device is listed or the camera isn't
// open at the end. open() and the setters are not checked one by one: the single is_open() after
// start() answers for the whole sequence, so each caller must test the pointer before using it.
// Mode and trigger are set between open() and start(), so the first frames already come in the
// wanted mode.
std::unique_ptr<CameraDH> open_like_the_panel(bool trigger_on)
{
    auto cam = std::make_unique<CameraDH>();
    if (cam->get_device_count() < 1)
        return nullptr;
    cam->open("127.0.0.1", 0);
    cam->set_camera_para(Type_QC_Freerun, 0.0);
    cam->set_trigger_mode_on(trigger_on);
    cam->set_trigger_mode(trig_software);
    cam->start();
    // On the null branch the local pointer still owns the camera, which is destroyed on return.
    return cam->is_open() ? std::move(cam) : nullptr;
}

} // namespace

// Each test makes its own simulator with its own serial, so no camera state passes from one test
// to the next. The simulator is declared before the camera: locals are destroyed in reverse order,
// so the camera goes while its simulator still exists. A failed QVERIFY returns from the test,
// which is why later lines may use the pointer freely.
class TstGigeDriver : public QObject
{
    Q_OBJECT

private slots:
    void freeRunThenClose()
    {
        gige::Simulator sim(QStringLiteral("GD-FREE"));
        GIGE_REQUIRE_SIMULATOR(sim);
        LogCapture log;
        auto cam = open_like_the_panel(false);
        QVERIFY(cam);
        QVERIFY(cam->camera_name().contains(QStringLiteral("GD-FREE")));
        QTRY_VERIFY_WITH_TIMEOUT(cam->frame_counts().delivered >= 10, 20000);
        // One snapshot, so that the checks below speak of the same moment while frames go on
        // arriving.
        const FrameCounts counts = cam->frame_counts();
        QCOMPARE(counts.incomplete + counts.missing, std::uint64_t(0));
        QVERIFY(counts.received_fps > 5.0);

        cam->close();
        // Read after close() has returned; a frame completed during the next 400 ms would raise
        // the count and fail the comparison.
        const std::uint64_t at_close = cam->frame_counts().completed;
        QTest::qWait(400);
        QCOMPARE(cam->frame_counts().completed, at_close);
        // A close that was asked for must not pass for a loss, neither in the flag nor in the log.
        QVERIFY(!cam->is_lost());
        QCOMPARE(log.lines().filter(QStringLiteral("camera lost: ")), QStringList());
    }

    // One frame per software trigger, none without.
    void softwareTriggerOneFramePerTrigger()
    {
        gige::Simulator sim(QStringLiteral("GD-TRIG"));
        GIGE_REQUIRE_SIMULATOR(sim);
        auto cam = open_like_the_panel(true);
        QVERIFY(cam);
        QVERIFY(cam->trigger_mode_on());
        QTest::qWait(500);
        QCOMPARE(cam->frame_counts().completed, std::uint64_t(0));
        for (std::uint64_t n = 1; n <= 3; ++n) {
            cam->send_software_trigger_once();
            // The wait ends as soon as the count reaches n, so it can't see a surplus frame. The
            // 300 ms and the second comparison do: after trigger 2 the count must be 2 and still
            // be 2, not 3.
            QTRY_COMPARE_WITH_TIMEOUT(cam->frame_counts().completed, n, 20000);
            QTest::qWait(300);
            QCOMPARE(cam->frame_counts().completed, n);
        }
        bool answered = false;
        QVERIFY(cam->ms_since_trigger(&answered) >= 0);
        QVERIFY(answered);
        QVERIFY(!cam->is_lost());
    }

    void exposureSetAndReadBack()
    {
        gige::Simulator sim(QStringLiteral("GD-EXP"));
        GIGE_REQUIRE_SIMULATOR(sim);
        auto cam = open_like_the_panel(false);
        QVERIFY(cam);
        // Two values, so that the second read-back can't be left over from the first set; read
        // starts at 0.0, which matches neither.
        for (double us : {2000.0, 15000.0}) {
            QVERIFY(cam->set_exp_time(us));
            double read = 0.0;
            QVERIFY(cam->get_exp_time(read));
            QCOMPARE(read, us);
        }
        QVERIFY(!cam->set_exp_time(-5.0));
    }

    // Killed mid-stream: taken for lost within 2 s, let go of, and opened
    // again with one open once the camera is back.
    void lostWhileStreamingThenReopened()
    {
        gige::Simulator sim(QStringLiteral("GD-LOST"));
        GIGE_REQUIRE_SIMULATOR(sim);
        LogCapture log;
        auto cam = open_like_the_panel(false);
        QVERIFY(cam);
        // Connected before the kill, so that the count of 1 covers every notice from then on.
        QSignalSpy lost(cam->loss_notice(), &CameraLossNotice::sig_camera_lost);
        QTRY_VERIFY_WITH_TIMEOUT(cam->frame_counts().delivered >= 5, 20000);

        // Within 2 s of the last frame: the silence limit plus one watch tick.
        QVERIFY(cam->frame_silence_limit_ms() + CameraDH::kWatchIntervalMs <= 2000);
        sim.kill();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 20000);
        QVERIFY(lost.at(0).at(0).toString().contains(QStringLiteral("GD-LOST")));
        // The test has not called close(): the driver must have let go of the camera by itself by
        // the time the notice is counted.
        QVERIFY(!cam->is_open());
        QVERIFY(cam->is_lost());
        const QStringList said = log.lines().filter(QStringLiteral("camera lost: "));
        QCOMPARE(said.size(), 1);
        QVERIFY(said.front().contains(QStringLiteral("GD-LOST")));

        QVERIFY(sim.start());
        // Discovery is repeated until the restarted camera is listed, so that the single open()
        // below has something to find.
        QTRY_VERIFY_WITH_TIMEOUT(cam->get_device_count() >= 1, 20000);
        cam->open("127.0.0.1", 0);
        cam->set_camera_para(Type_QC_Freerun, 0.0);
        cam->start();
        QVERIFY(cam->is_open());
        QTRY_VERIFY_WITH_TIMEOUT(cam->frame_counts().delivered >= 5, 20000);
        QVERIFY(!cam->is_lost());
        QCOMPARE(lost.count(), 1);
    }

    // With packets lost and resent, every frame number is accounted for
    // once, and the counts are Aravis's own.
    void countsExactWithPacketLoss()
    {
        // The second argument makes the simulator drop packets.
        gige::Simulator sim(QStringLiteral("GD-LOSS"), 5);
        GIGE_REQUIRE_SIMULATOR(sim);
        auto cam = open_like_the_panel(false);
        QVERIFY(cam);
        QTest::qWait(4000);
        // Stopped and given 300 ms to settle before reading: the driver's counts and Aravis's are
        // two separate reads, and the equalities hold only if nothing moves between them.
        cam->stop();
        QTest::qWait(300);
        const FrameCounts counts = cam->frame_counts();
        const orv_sdk::StreamStatistics stream = cam->stream_statistics();
        QVERIFY(counts.completed >= 20);
        // Counts by frame number: 20 completed, 3 incomplete and 2 missing must give a span of 25.
        // Duplicates stay out, as their number is already counted.
        QCOMPARE(counts.completed + counts.incomplete + counts.missing, counts.span);
        // Counts by buffer instead: missing frames stay out and duplicates come in. With 20
        // completed, 3 incomplete and 1 duplicated, Aravis's completed and failed frames must add
        // up to 24.
        QCOMPARE(counts.completed + counts.incomplete + counts.duplicated,
                 stream.completed_frames + stream.failed_frames);
        QVERIFY(counts.completed <= stream.completed_frames);
        qInfo("resend requests %llu, packets resent %llu, missing %llu",
              static_cast<unsigned long long>(stream.resend_requests),
              static_cast<unsigned long long>(stream.resent_packets),
              static_cast<unsigned long long>(stream.missing_packets));
        // The simulator offers no resend: what it drops stays lost.
        QVERIFY(stream.missing_packets > 0);
        // Without real losses the sums above would hold trivially.
        QVERIFY(counts.lost() > 0);
        QVERIFY(!cam->is_lost());
    }
};

ORV_GIGE_TEST_MAIN(TstGigeDriver, QCoreApplication)
#include "tst_gige_driver.moc"
