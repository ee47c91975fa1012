// The driver on the virtual camera's fault switches: a camera unplugged
// mid-stream or while it waits for a trigger, frames that arrive incomplete
// or not at all, and the counts the driver keeps of them.

#include "log_capture.h"

#include <camera_sdk.h>
#include <frame_counters.h>
#include <qcamerainterface.h>
#include <virtual_camera/virtual_camera.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using orv_sdk::VirtualCamera;
using orv_sdk::VirtualCameraConfig;

namespace {

VirtualCameraConfig small_camera(double fps = 25.0)
{
    VirtualCameraConfig config;
    config.width = 64;
    config.height = 48;
    config.fps = fps;
    config.drift = false;
    config.noise = 0.0;
    return config;
}

struct Rig {
    explicit Rig(double fps = 25.0) : camera(std::make_shared<VirtualCamera>(small_camera(fps)))
    {
        orv_sdk::set_default_sdk(camera);
        driver = std::make_unique<CameraDH>();
        orv_sdk::set_default_sdk(nullptr);
    }
    bool open(bool trigger_on)
    {
        if (driver->get_device_count() < 1)
            return false;
        driver->open("", 0);
        driver->set_camera_para(Type_QC_Freerun, 0.0);
        driver->set_trigger_mode_on(trigger_on);
        driver->set_trigger_mode(trig_software);
        driver->start();
        return driver->is_open();
    }
    std::shared_ptr<VirtualCamera> camera;
    std::unique_ptr<CameraDH> driver;
};

using Clock = FrameCounters::Clock;

} // namespace

class TstCameraLoss : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { orv_sdk::set_default_sdk(nullptr); }

    // What the counters make of a sequence of frame numbers.
    void countersOfFrameNumbers_data()
    {
        QTest::addColumn<QList<quint64>>("ids");
        QTest::addColumn<QList<bool>>("complete");
        QTest::addColumn<quint64>("completed");
        QTest::addColumn<quint64>("incomplete");
        QTest::addColumn<quint64>("missing");
        QTest::addColumn<quint64>("span");
        QTest::newRow("in order") << QList<quint64>{1, 2, 3} << QList<bool>{true, true, true} << 3ull << 0ull << 0ull << 3ull;
        QTest::newRow("gaps") << QList<quint64>{5, 8, 9, 12} << QList<bool>{true, true, false, true} << 3ull << 1ull << 4ull << 8ull;
        QTest::newRow("late incomplete fills its gap")
            << QList<quint64>{10, 12, 11, 13} << QList<bool>{true, true, false, true} << 3ull << 1ull << 0ull << 4ull;
        QTest::newRow("16-bit wrap") << QList<quint64>{65534, 65535, 1, 3} << QList<bool>{true, true, true, true}
                                     << 4ull << 0ull << 1ull << 5ull;
        QTest::newRow("late across the wrap") << QList<quint64>{65535, 2, 1} << QList<bool>{true, true, false}
                                              << 2ull << 1ull << 0ull << 3ull;
        QTest::newRow("late before the first") << QList<quint64>{20, 21, 18} << QList<bool>{true, true, false}
                                               << 2ull << 1ull << 1ull << 4ull;
        QTest::newRow("unnumbered incomplete fills the next gap")
            << QList<quint64>{30, 0, 32, 35} << QList<bool>{true, false, true, true} << 3ull << 1ull << 2ull << 6ull;
        QTest::newRow("unnumbered incomplete fills the last gap")
            << QList<quint64>{40, 42, 0, 43} << QList<bool>{true, true, false, true} << 3ull << 1ull << 0ull << 4ull;
        QTest::newRow("a number given up twice counts once")
            << QList<quint64>{50, 51, 52, 51} << QList<bool>{true, true, true, false} << 3ull << 0ull << 0ull << 3ull;
        QTest::newRow("64-bit numbers") << QList<quint64>{70000, 70003} << QList<bool>{true, true} << 2ull << 0ull << 2ull << 4ull;
    }
    void countersOfFrameNumbers()
    {
        QFETCH(QList<quint64>, ids);
        QFETCH(QList<bool>, complete);
        FrameCounters counters;
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < ids.size(); ++i)
            counters.record(complete[i], ids[i], complete[i], t0 + std::chrono::milliseconds(40 * i));
        const FrameCounts counts = counters.counts(t0 + std::chrono::milliseconds(40 * ids.size()));
        QTEST(static_cast<quint64>(counts.completed), "completed");
        QTEST(static_cast<quint64>(counts.incomplete), "incomplete");
        QTEST(static_cast<quint64>(counts.missing), "missing");
        QTEST(static_cast<quint64>(counts.span), "span");
        QCOMPARE(counts.completed + counts.incomplete + counts.missing, counts.span);
        QCOMPARE(counts.delivered, counts.completed);
        QCOMPARE(counts.mean_interval_ms, 40.0);
    }

    void rateOverTheLastSecond()
    {
        FrameCounters counters;
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < 50; ++i)
            counters.record(true, static_cast<std::uint64_t>(i + 1), true, t0 + std::chrono::milliseconds(40 * i));
        const Clock::time_point last = t0 + std::chrono::milliseconds(40 * 49);
        QCOMPARE(counters.counts(last).received_fps, 26.0); // 0 .. 1000 ms back, both ends
        QCOMPARE(counters.counts(last + std::chrono::seconds(2)).received_fps, 0.0);
        counters.reset();
        QCOMPARE(counters.counts().completed, std::uint64_t(0));
        QCOMPARE(counters.records(), std::uint64_t(0));
    }

    // Unplugged at 25 frames a second: lost within 2 s of the last frame,
    // the device let go of, the log naming the camera; plugged back, one
    // open streams again.
    void unpluggedWhileStreaming()
    {
        Rig rig(25.0);
        LogCapture log;
        QSignalSpy lost(rig.driver->loss_notice(), &CameraLossNotice::sig_camera_lost);
        QVERIFY(rig.open(false));
        QTRY_VERIFY_WITH_TIMEOUT(rig.driver->frame_counts().delivered >= 5, 20000);
        QVERIFY(rig.driver->frame_silence_limit_ms() <= 1000);

        // Within 2 s of the last frame: the silence limit plus one watch tick.
        QVERIFY(rig.driver->frame_silence_limit_ms() + CameraDH::kWatchIntervalMs <= 2000);

        rig.camera->set_lost(true);
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 20000);
        QCOMPARE(lost.at(0).at(0).toString(), QStringLiteral("Orv Virtual camera VC-M (ORV-VC-0001)"));
        QVERIFY(!rig.driver->is_open());
        QVERIFY(rig.driver->is_lost());
        const QStringList said = log.lines().filter(QStringLiteral("camera lost: "));
        QCOMPARE(said.size(), 1);
        QVERIFY(said.front().startsWith(QStringLiteral("camera lost: Orv Virtual camera VC-M (ORV-VC-0001): ")));
        // Not listed while unplugged: an open finds nothing.
        QCOMPARE(rig.driver->get_device_count(), 0);

        rig.camera->set_lost(false);
        const std::uint64_t before = rig.driver->frame_count();
        QVERIFY(rig.open(false));
        QVERIFY(!rig.driver->is_lost());
        QTRY_VERIFY_WITH_TIMEOUT(rig.driver->frame_count() >= before + 5, 20000);
        QCOMPARE(lost.count(), 1);
    }

    // In trigger mode silence is normal; a trigger that goes unanswered is not.
    void unpluggedWhileWaitingForTriggers()
    {
        Rig rig(25.0);
        QSignalSpy lost(rig.driver->loss_notice(), &CameraLossNotice::sig_camera_lost);
        QVERIFY(rig.open(true));
        QTest::qWait(2500);
        QVERIFY2(lost.isEmpty(), qPrintable(lost.value(0).value(1).toString()));
        rig.driver->send_software_trigger_once();
        QTRY_COMPARE_WITH_TIMEOUT(rig.driver->frame_counts().delivered, std::uint64_t(1), 20000);
        QTest::qWait(1500);
        QCOMPARE(lost.count(), 0);

        rig.camera->set_lost(true);
        // The unplugged camera refuses the trigger itself: lost at once.
        rig.driver->send_software_trigger_once();
        QCOMPARE(lost.count(), 1);
        QVERIFY(!rig.driver->is_open());
    }

    // A trigger the camera takes but never answers: lost once the trigger's
    // silence limit has passed, not before.
    void triggerTakenButNeverAnswered()
    {
        Rig rig(25.0);
        QSignalSpy lost(rig.driver->loss_notice(), &CameraLossNotice::sig_camera_lost);
        QVERIFY(rig.open(true));
        rig.camera->set_frame_faults(0, 1); // every frame number is lost on the way
        QElapsedTimer clock;
        clock.start();
        rig.driver->send_software_trigger_once();
        QVERIFY(rig.driver->is_open());
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 20000);
        const qint64 limit = rig.driver->trigger_silence_limit_ms();
        // Not before the limit; how soon after it depends on the machine's load
        // and is measured by the camera benchmark.
        QVERIFY2(clock.elapsed() >= limit, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(lost.at(0).at(1).toString().contains(QStringLiteral("software trigger went unanswered")));
        QVERIFY(!rig.driver->is_open());
    }

    // A host or PLC triggering faster than the limit: the loss is timed from
    // the oldest trigger still unanswered, so repeated triggers do not keep a
    // dead camera alive; triggers that are answered keep it open.
    void repeatedTriggers_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("per_limit"); // triggers per silence limit
        QTest::newRow("never answered, every half limit") << false << 2;
        QTest::newRow("never answered, every quarter limit") << false << 4;
        QTest::newRow("each answered, every half limit") << true << 2;
    }
    void repeatedTriggers()
    {
        QFETCH(bool, answered);
        QFETCH(int, per_limit);
        QElapsedTimer clock;
        qint64 lost_at = -1;
        QString reason;
        Rig rig(25.0);
        QVERIFY(rig.open(true));
        if (!answered)
            rig.camera->set_frame_faults(0, 1); // every frame number is lost on the way
        const qint64 limit = rig.driver->trigger_silence_limit_ms();
        connect(rig.driver->loss_notice(), &CameraLossNotice::sig_camera_lost, this,
                [&](const QString &, const QString &why) {
                    lost_at = clock.elapsed();
                    reason = why;
                });
        clock.start();
        int triggers = 0;
        std::uint64_t delivered = 0;
        // Answered: three limits' worth of triggers, each one's frame waited for.
        const auto more = [&] { return answered ? triggers < 3 * per_limit : clock.elapsed() < 20000; };
        while (lost_at < 0 && more()) {
            rig.driver->send_software_trigger_once();
            ++triggers;
            if (answered) {
                QTRY_COMPARE_WITH_TIMEOUT(rig.driver->frame_counts().delivered, delivered + 1, 20000);
                ++delivered;
            }
            if (QTest::qWaitFor([&] { return lost_at >= 0; }, static_cast<int>(limit / per_limit)))
                break;
        }
        QCOMPARE(rig.driver->trigger_silence_limit_ms(), limit);
        if (answered) {
            QVERIFY2(lost_at < 0, qPrintable(reason));
            QVERIFY(rig.driver->is_open());
            QCOMPARE(rig.driver->frame_counts().delivered, std::uint64_t(3 * per_limit));
            return;
        }
        QVERIFY2(lost_at >= 0, qPrintable(QStringLiteral("%1 triggers, not lost").arg(triggers)));
        // Not before the limit from the first trigger; how soon after it is
        // the camera benchmark's to measure.
        QVERIFY2(lost_at >= limit, qPrintable(QString::number(lost_at)));
        QVERIFY(triggers >= per_limit);
        QVERIFY(reason.contains(QStringLiteral("software trigger went unanswered")));
        QVERIFY(!rig.driver->is_open());
    }

    // Incomplete frames are counted but not shown; skipped numbers are
    // missing; neither makes the camera lost.
    void faultyFramesCounted()
    {
        Rig rig(100.0);
        QSignalSpy lost(rig.driver->loss_notice(), &CameraLossNotice::sig_camera_lost);
        rig.camera->set_frame_faults(4, 7);
        QVERIFY(rig.open(false));
        QTRY_VERIFY_WITH_TIMEOUT(rig.driver->frame_counts().span >= 60, 20000);
        rig.driver->stop();
        const FrameCounts counts = rig.driver->frame_counts();
        QCOMPARE(counts.completed + counts.incomplete + counts.missing, counts.span);
        QVERIFY(counts.incomplete > 0);
        QVERIFY(counts.missing > 0);
        QCOMPARE(counts.delivered, counts.completed);
        QCOMPARE(rig.driver->frame_count(), counts.delivered);
        const orv_sdk::StreamStatistics stream = rig.driver->stream_statistics();
        QCOMPARE(counts.completed, stream.completed_frames);
        QCOMPARE(counts.incomplete, stream.failed_frames);
        // Every 7th number is skipped, every 4th of the others incomplete.
        std::uint64_t missing = 0, incomplete = 0;
        for (std::uint64_t id = counts.first_id; id <= counts.last_id; ++id) {
            if (id % 7 == 0)
                ++missing;
            else if (id % 4 == 0)
                ++incomplete;
        }
        QCOMPARE(counts.missing, missing);
        QCOMPARE(counts.incomplete, incomplete);
        QCOMPARE(lost.count(), 0);
    }

    // Lost twice, closed in between, destroyed while lost: nothing is let
    // go of twice and nothing crashes.
    void closeAndDestroyAfterLoss()
    {
        Rig rig(50.0);
        QVERIFY(rig.open(false));
        rig.camera->set_lost(true);
        QTRY_VERIFY_WITH_TIMEOUT(rig.driver->is_lost(), 20000);
        rig.driver->close();
        rig.driver->send_software_trigger_once();
        QVERIFY(!rig.driver->is_open());
        rig.camera->set_lost(false);
        QVERIFY(rig.open(false));
        rig.camera->set_lost(true);
        rig.driver.reset();
    }
};

QTEST_GUILESS_MAIN(TstCameraLoss)
#include "tst_camera_loss.moc"
