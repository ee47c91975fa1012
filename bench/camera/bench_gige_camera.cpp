// The network camera's figures, on Aravis's GigE Vision simulator:
//   lost   [rounds]          how soon a killed camera is taken for lost: after
//                            its last frame in free run, after the unanswered
//                            trigger in trigger mode (median and maximum)
//   soak   [rounds]          the panel streams, the camera is killed and
//                            restarted, 打开 opens it again, again and again:
//                            the open button and the state every time, and
//                            memory and threads at the end against the start
//   counts [seconds] [-r]    the driver's counts against Aravis's stream and
//                            the frame numbers, with the simulator losing
//                            that many packets per thousand
//   two    [rounds]          two panels on two cameras (the second on
//                            loopback's second address): one is killed and
//                            reopened, again and again, while the other
//                            streams: its state, its longest pause between
//                            frames shown and the GUI thread's longest stall,
//                            before the kill, while the other is lost, and
//                            while 打开 opens the other again
// Runs only inside a namespace holding nothing but loopback:
//   tests/aravis/loopback_only.sh build/bin/orv_gige_bench lost 20
// prints one figure per line and exits 1 when a target is missed.

#include <camera_file.h>
#include <gv_simulator.h>
#include <panel_camera.h>
#include <plugin_panel.h>
#include <process_memory.h>

#include <camera_sdk.h>
#include <qcamerainterface.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Common time base for frame, loss and display times, so that they can be subtracted from each
// other. main starts it before any mode runs.
QElapsedTimer g_clock;

// Reads the kernel's own count from Linux's /proc, which includes threads started by libraries.
// Returns -1 when the file cannot be opened or has no such line.
int thread_count()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    return -1;
}

double mib(std::uint64_t bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// Collects one time per round in milliseconds. The targets are judged by max(), so a single slow
// round is enough to miss one; the median is only printed.
struct Figures {
    std::vector<double> ms;
    void print(const char *what) const
    {
        // Sorts a copy, so `ms` keeps the order of the rounds.
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        // An even count averages the middle two: 100, 120, 140, 200 gives 130. An odd count takes
        // the middle one, and an empty list prints 0.
        const double median = sorted.empty() ? 0 : sorted.size() % 2 ? sorted[sorted.size() / 2]
                                                                       : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
        std::printf("%-34s rounds %zu, median %.0f ms, max %.0f ms\n", what, sorted.size(), median,
                    sorted.empty() ? 0.0 : sorted.back());
    }
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// One driver opened as the panel opens it.
std::unique_ptr<CameraDH> open_driver(bool trigger_on)
{
    auto cam = std::make_unique<CameraDH>();
    // A simulator just started may not be discoverable yet, so this looks up to 20 times, 100 ms
    // apart, about 2 s of waiting. open() is tried even if nothing was found; is_open() at the end
    // decides.
    for (int i = 0; i < 20 && cam->get_device_count() < 1; ++i)
        QTest::qWait(100);
    cam->open("", 0);
    cam->set_camera_para(Type_QC_Freerun, 0.0);
    // The trigger settings are made before start(), so the first frames already follow the
    // requested mode.
    cam->set_trigger_mode_on(trigger_on);
    cam->set_trigger_mode(trig_software);
    cam->start();
    return cam->is_open() ? std::move(cam) : nullptr;
}

// Measures both modes in each round, with a fresh simulator and driver for each measurement so
// that nothing carries over from the camera killed before. The first failure to start, open or
// notice the loss ends the run with 1.
int bench_lost(int rounds)
{
    Figures free_run, trigger;
    double fps = 0, exposure_us = 0;
    for (int round = 0; round < rounds; ++round) {
        for (bool trigger_on : {false, true}) {
            // Declared before the driver, so the driver is destroyed first, while its simulator
            // object still exists.
            gige::Simulator sim(QStringLiteral("BL-%1").arg(round));
            if (!sim.start()) {
                std::fprintf(stderr, "%s\n", qPrintable(sim.why()));
                return 1;
            }
            auto cam = open_driver(trigger_on);
            if (!cam) {
                std::fprintf(stderr, "round %d: the camera did not open\n", round);
                return 1;
            }
            // -1 means not seen yet; the waits and the check at the end of the round rely on it.
            qint64 last_frame = -1, lost_at = -1;
            // With `cam` as context object, Qt runs these lambdas in the thread it belongs to,
            // queued if the signal comes from another. They then need the event loop, which the
            // qWait calls turn; a plain sleep would leave both times at -1.
            QObject::connect(cam.get(), &CameraDH::sig_image, cam.get(), [&] { last_frame = g_clock.elapsed(); });
            QObject::connect(cam->loss_notice(), &CameraLossNotice::sig_camera_lost, cam.get(),
                             [&] { lost_at = g_clock.elapsed(); });
            qint64 from = 0;
            if (trigger_on) {
                // This first trigger gives the camera a chance to deliver a frame before the kill.
                // The exposure is read here too, while the camera can still answer.
                cam->send_software_trigger_once();
                QTest::qWaitFor([&] { return last_frame >= 0; }, 3000);
                cam->get_exp_time(exposure_us);
                sim.kill();
                // Stamped after the kill and just before the second trigger, so the time counts
                // from the request that gets no answer, not from the kill.
                from = g_clock.elapsed();
                cam->send_software_trigger_once();
            } else {
                // A second of streaming gives the driver a frame rate to report, which has to be
                // read before the kill.
                QTest::qWait(1000);
                fps = cam->frame_counts().received_fps;
                sim.kill();
                // The last frame may still be on its way.
                QTest::qWaitFor([&] { return lost_at >= 0; }, 10000);
                // Read only after the wait, because frames delivered after the kill still move
                // last_frame. If no frame ever came it stays -1, and the check below fails the
                // round.
                from = last_frame;
            }
            // This is the actual wait in trigger mode. In free run it returns at once if the loss
            // has already been reported.
            QTest::qWaitFor([&] { return lost_at >= 0; }, 10000);
            if (lost_at < 0 || from < 0) {
                std::fprintf(stderr, "round %d: the lost camera went unnoticed\n", round);
                return 1;
            }
            (trigger_on ? trigger : free_run).ms.push_back(double(lost_at - from));
        }
    }
    std::printf("free run at %.0f frames/s; trigger mode with an exposure of %.0f us\n", fps, exposure_us);
    free_run.print("lost after the last frame");
    trigger.print("lost after the unanswered trigger");
    // The exposure is in microseconds and the limit in milliseconds: 20000 us adds 2 * 20 ms,
    // giving 2040 ms. The exposure used is the one read in the last round.
    const bool ok = free_run.max() <= 2000 && trigger.max() <= 2000 + 2 * exposure_us / 1000.0;
    std::printf("target (2 s; 2 s + 2 exposures): %s\n", ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}

using panel::camera_status;
using panel::info_text;

// Three more frames delivered into the panel within 5 s.
bool streaming(QWidget *panel)
{
    // Compares against the count at the time of the call, so a panel that has frozen fails even if
    // it still reads LIVE: with 100 delivered, the count has to reach 103.
    const qulonglong before = camera_status(panel).value("delivered").toULongLong();
    return QTest::qWaitFor([&] { return camera_status(panel).value("delivered").toULongLong() >= before + 3; }, 5000);
}

// Clicks 打开 until the panel is LIVE, at most 20 times, a quarter of a
// second apart: the clicks it took, 0 when it never was.
int clicks_until_live(QWidget *panel)
{
    // The panel comes from a plug-in, so its widgets are reached by object name; renaming the
    // button there breaks this lookup.
    auto *open = panel->findChild<QPushButton *>(QStringLiteral("pushButton_cam_open"));
    for (int clicks = 1; clicks <= 20; ++clicks) {
        QTest::mouseClick(open, Qt::LeftButton);
        // Both the button and the state have to agree. They are read straight after the click, so
        // a successful click is returned before the pause and costs no extra 250 ms.
        if (open->isChecked() && camera_status(panel).value("state") == QStringLiteral("LIVE"))
            return clicks;
        QTest::qWait(250);
    }
    return 0;
}

// Keeps one panel and one simulator object for the whole run, so that anything left behind by a
// loss or a reopening adds up across the rounds. Returns 1 when setup fails, the simulator does
// not restart or the target is missed.
int bench_soak(int rounds)
{
    gige::Simulator sim(QStringLiteral("BS-SOAK"));
    if (!sim.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(sim.why()));
        return 1;
    }
    // Made after the simulator and so destroyed before it, which closes the panel while the
    // simulator object still exists.
    std::unique_ptr<QWidget> panel(orv_test::make_panel());
    if (!panel) {
        std::fprintf(stderr, "the panel plug-in did not load\n");
        return 1;
    }
    auto *open = panel->findChild<QPushButton *>(QStringLiteral("pushButton_cam_open"));
    QTest::mouseClick(open, Qt::LeftButton);
    if (!open->isChecked() || !streaming(panel.get())) {
        std::fprintf(stderr, "the panel did not stream\n");
        return 1;
    }
    // One round first, so that what a loss allocates once is there before the start figures.
    int wrong = 0;
    int most_clicks = 0;
    Figures lost, reopened;
    // One kill and reopening. A wrong reaction of the panel is counted and the run goes on; only a
    // simulator that does not restart returns false and ends it. The loss and the reopening are
    // checked separately, so one round can add two to `wrong`.
    const auto round = [&](int n) {
        sim.kill();
        QElapsedTimer clock;
        clock.start();
        // Polls the message the panel shows its user, while turning the event loop the panel needs
        // to notice the loss. On a timeout the roughly 5000 ms waited are recorded all the same.
        const bool said = QTest::qWaitFor([&] { return info_text(panel.get()) == QString::fromUtf8("相机连接中断"); }, 5000);
        lost.ms.push_back(double(clock.elapsed()));
        // The message alone is not enough: the button must have popped out and the state must read
        // LOST, or the panel would contradict itself.
        if (!said || open->isChecked() || camera_status(panel.get()).value("state") != QStringLiteral("LOST")) {
            std::fprintf(stderr, "round %d: the loss was not said right\n", n);
            ++wrong;
        }
        if (!sim.start())
            return false;
        // Restarted once the simulator is up, so its start-up time is not charged to the panel.
        clock.restart();
        const int clicks = clicks_until_live(panel.get());
        most_clicks = std::max(most_clicks, clicks);
        // Taken when the panel first reads LIVE; the wait for three more frames below is not part
        // of it.
        reopened.ms.push_back(double(clock.elapsed()));
        if (clicks == 0 || !streaming(panel.get())) {
            std::fprintf(stderr, "round %d: 打开 did not stream again\n", n);
            ++wrong;
        }
        return true;
    };
    // Warm-up round. Its times and clicks are cleared below, but its errors stay in `wrong` and so
    // still count against the target.
    if (!round(0))
        return 1;
    // The same pause precedes both readings, so memory and threads are compared in the same
    // situation: streaming, half a second after a reopening.
    QTest::qWait(500);
    const std::uint64_t memory_before = orv_soak::resident_bytes();
    const int threads_before = thread_count();
    lost.ms.clear();
    reopened.ms.clear();
    most_clicks = 0;
    for (int n = 1; n <= rounds; ++n) {
        if (!round(n))
            return 1;
    }
    QTest::qWait(500);
    const std::uint64_t memory_after = orv_soak::resident_bytes();
    const int threads_after = thread_count();
    std::printf("kill and restart, %d rounds while streaming: %d wrong\n", rounds, wrong);
    lost.print("said lost after the kill");
    reopened.print("streaming again after 打开");
    std::printf("clicks of 打开 it took    at most %d\n", most_clicks);
    std::printf("resident memory  %.1f MiB -> %.1f MiB (%+.1f)\n", mib(memory_before), mib(memory_after),
                mib(memory_after) - mib(memory_before));
    std::printf("threads          %d -> %d\n", threads_before, threads_after);
    // Memory may move by 2 MiB either way, so 100.0 to 101.5 passes and 100.0 to 102.5 does not.
    // Threads may become fewer but not more. The times and clicks are printed without being
    // judged.
    const bool ok = wrong == 0 && threads_after <= threads_before
        && std::abs(mib(memory_after) - mib(memory_before)) <= 2.0;
    std::printf("target (all right, +-2 MiB, no new threads): %s\n", ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}

// Checks that two independent tallies of the same run agree: the driver's against the frame
// numbers, and the driver's against the stream's. Packet loss does not loosen the check, since
// lost frames must be accounted for as well.
int bench_counts(double seconds, int lost_per_thousand)
{
    gige::Simulator sim(QStringLiteral("BC-%1").arg(lost_per_thousand), lost_per_thousand);
    if (!sim.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(sim.why()));
        return 1;
    }
    auto cam = open_driver(false);
    if (!cam) {
        std::fprintf(stderr, "the camera did not open\n");
        return 1;
    }
    // Turns the event loop for the whole run; a fractional argument works, 2.5 becoming 2500 ms.
    QTest::qWait(int(seconds * 1000));
    // Stopping and pausing before the two reads matters: they are separate snapshots, and frames
    // arriving between them would make the counts differ.
    cam->stop();
    QTest::qWait(500);
    const FrameCounts c = cam->frame_counts();
    const orv_sdk::StreamStatistics s = cam->stream_statistics();
    std::printf("-r %d, %.0f s: frame numbers %llu .. %llu, %llu of them\n", lost_per_thousand, seconds,
                qulonglong(c.first_id), qulonglong(c.last_id), qulonglong(c.span));
    std::printf("driver: completed %llu, incomplete %llu, missing %llu, given up twice %llu, delivered %llu\n",
                qulonglong(c.completed), qulonglong(c.incomplete), qulonglong(c.missing), qulonglong(c.duplicated),
                qulonglong(c.delivered));
    std::printf("stream: completed %llu, failed %llu, underruns %llu; packets missing %llu, resend requests %llu, "
                "resent %llu\n",
                qulonglong(s.completed_frames), qulonglong(s.failed_frames), qulonglong(s.underruns),
                qulonglong(s.missing_packets), qulonglong(s.resend_requests), qulonglong(s.resent_packets));
    // Every number in the span must fall into exactly one class: 97 completed, 2 incomplete and 1
    // missing make a span of 100.
    const bool by_number = c.completed + c.incomplete + c.missing == c.span;
    // A frame given up twice has one number but appears twice among the stream's failures, so it
    // is added here and not above. With 97 completed, 2 incomplete and 1 given up twice, the
    // stream should show 97 completed and 3 failed.
    const bool by_stream = c.completed + c.incomplete + c.duplicated == s.completed_frames + s.failed_frames
        && c.completed == s.completed_frames;
    std::printf("every frame number counted once: %s; counts as the stream's: %s\n", by_number ? "yes" : "NO",
                by_stream ? "yes" : "NO");
    return by_number && by_stream ? 0 : 1;
}

// The longest pause between pictures on one panel's display, and between
// two turns of the GUI thread's event loop, since the last restart().
class PauseWatch
{
public:
    explicit PauseWatch(QWidget *panel) : m_display(panel->findChild<QLabel *>(QStringLiteral("label_show_image")))
    {
        // The timer can only fire when the event loop turns, so a tick arriving late shows how
        // long the GUI thread was busy.
        m_tick.setInterval(1);
        // No context object is needed: the timer is a member, so the connection ends together with
        // the object the lambda points to.
        QObject::connect(&m_tick, &QTimer::timeout, [this] { look(); });
        restart();
        m_tick.start();
    }
    void restart()
    {
        // m_key is deliberately left alone: the picture already on display must not count as a new
        // one, so the first gap runs from here to the next change.
        m_last_tick = m_last_picture = g_clock.elapsed();
        m_longest_stall = m_longest_gap = 0;
    }
    qint64 longest_gap() const { return m_longest_gap; }
    qint64 longest_stall() const { return m_longest_stall; }

private:
    void look()
    {
        const qint64 now = g_clock.elapsed();
        // Ticks at 100, 101 and 141 ms give a longest stall of 40 ms; an idle loop stays near the
        // 1 ms interval.
        m_longest_stall = std::max(m_longest_stall, now - m_last_tick);
        m_last_tick = now;
        // The cache key identifies the pixmap's contents, so a changed key reveals a new picture
        // without comparing pixels.
        const qint64 key = m_display->pixmap(Qt::ReturnByValue).cacheKey();
        if (key != m_key) {
            m_key = key;
            // A pause enters the maximum when the next picture ends it. Pictures are seen only on
            // a tick, so a stall of the GUI thread lengthens this gap too.
            m_longest_gap = std::max(m_longest_gap, now - m_last_picture);
            m_last_picture = now;
        }
    }

    QLabel *m_display;
    QTimer m_tick;
    qint64 m_key = 0;
    qint64 m_last_tick = 0, m_last_picture = 0;
    qint64 m_longest_stall = 0, m_longest_gap = 0;
};

// Both panels share this process and its GUI thread, so trouble with one camera could hold up the
// other's display. Each round takes the survivor's pauses and stalls in three phases: undisturbed,
// during the loss and during the reopening.
int bench_two(int rounds)
{
    gige::Simulator killed(QStringLiteral("B2-KILLED"));
    gige::Simulator other(QStringLiteral("B2-OTHER"), 0, QString::fromLatin1(gige::kSecondAddress));
    for (gige::Simulator *sim : {&killed, &other}) {
        if (!sim->start()) {
            std::fprintf(stderr, "%s\n", qPrintable(sim->why()));
            return 1;
        }
    }
    // Each panel reads the address of its camera from its settings when made.
    QTemporaryDir settings;
    // Has to be set before the first panel is made. The directory is declared ahead of the panels
    // and so outlives them; it is deleted on return.
    qputenv("ORV_SETTING_DIR", settings.path().toLocal8Bit());
    // Both panels use the same settings file, so writing it and making the panel must stay
    // together: writing both addresses first would give both panels the second one.
    const auto panel_on = [&](const gige::Simulator &sim) {
        panel::CameraFile file;
        file.ip_str = sim.address().toStdString();
        panel::write_camera_file_at(file, settings.filePath(QStringLiteral("sys_setting.xml")));
        return std::unique_ptr<QWidget>(orv_test::make_panel());
    };
    const std::unique_ptr<QWidget> on_killed = panel_on(killed);
    const std::unique_ptr<QWidget> survivor = panel_on(other);
    if (!on_killed || !survivor) {
        std::fprintf(stderr, "the panel plug-in did not load\n");
        return 1;
    }
    auto *open = on_killed->findChild<QPushButton *>(QStringLiteral("pushButton_cam_open"));
    QTest::mouseClick(open, Qt::LeftButton);
    QTest::mouseClick(survivor->findChild<QPushButton *>(QStringLiteral("pushButton_cam_open")), Qt::LeftButton);
    if (!streaming(on_killed.get()) || !streaming(survivor.get())) {
        std::fprintf(stderr, "the two panels did not stream\n");
        return 1;
    }
    // Holds a plain pointer to the survivor's label, so it is declared after that panel and goes
    // away before it.
    PauseWatch watch(survivor.get());
    int wrong = 0;
    int most_clicks = 0;
    Figures lost, gap_before, gap_while, gap_reopen, stall_before, stall_while, stall_reopen;
    for (int n = 1; n <= rounds; ++n) {
        watch.restart();
        QTest::qWait(1000);
        gap_before.ms.push_back(double(watch.longest_gap()));
        stall_before.ms.push_back(double(watch.longest_stall()));
        // The second phase starts just before the kill, so the kill itself and the moment of the
        // loss both fall into it.
        watch.restart();
        killed.kill();
        QElapsedTimer clock;
        clock.start();
        const bool said = QTest::qWaitFor([&] { return info_text(on_killed.get()) == QString::fromUtf8("相机连接中断"); }, 5000);
        lost.ms.push_back(double(clock.elapsed()));
        // Another second, so that a disturbance following the message is still caught by this
        // phase.
        QTest::qWait(1000);
        gap_while.ms.push_back(double(watch.longest_gap()));
        stall_while.ms.push_back(double(watch.longest_stall()));
        // Besides the killed panel's message and button, this checks that the loss did not spread:
        // the survivor must still be LIVE.
        if (!said || open->isChecked() || camera_status(survivor.get()).value("state") != QStringLiteral("LIVE")) {
            std::fprintf(stderr, "round %d: the loss was not said right, or reached the other panel\n", n);
            ++wrong;
        }
        if (!killed.start())
            return 1;
        // Restarted after the simulator is up, so the time spent in start() belongs to none of the
        // phases.
        watch.restart();
        const int clicks = clicks_until_live(on_killed.get());
        most_clicks = std::max(most_clicks, clicks);
        if (clicks == 0 || !streaming(on_killed.get())) {
            std::fprintf(stderr, "round %d: 打开 did not stream again\n", n);
            ++wrong;
        }
        // Read after the streaming check, so this phase covers the clicks and the first frames
        // that follow them.
        gap_reopen.ms.push_back(double(watch.longest_gap()));
        stall_reopen.ms.push_back(double(watch.longest_stall()));
    }
    // Read once at the end, since the survivor is never reopened and its counters cover the whole
    // run.
    const QVariantMap kept = camera_status(survivor.get());
    std::printf("two cameras, one killed and reopened %d times while the other streams: %d wrong\n", rounds, wrong);
    lost.print("said lost after the kill");
    gap_before.print("other's longest pause, before");
    gap_while.print("other's longest pause, one lost");
    gap_reopen.print("other's longest pause, 打开");
    stall_before.print("GUI's longest stall, before");
    stall_while.print("GUI's longest stall, one lost");
    stall_reopen.print("GUI's longest stall, 打开");
    std::printf("clicks of 打开 it took    at most %d\n", most_clicks);
    std::printf("the other: %llu frames shown, %llu lost, state %s\n", kept.value("shown").toULongLong(),
                kept.value("lost").toULongLong(), qPrintable(kept.value("state").toString()));
    // The pauses and stalls are printed but not judged. A loss message that timed out is recorded
    // at about 5000 ms and so breaks the 2 s limit as well.
    const bool ok = wrong == 0 && kept.value("lost").toULongLong() == 0 && lost.max() <= 2000;
    std::printf("target (all right, the other loses nothing, lost within 2 s): %s\n", ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}

} // namespace

// Picks one mode from the first argument and returns its result: 0 when the target is met, 1 when
// it is missed or the run fails. An unknown mode gives 2, and visible outside interfaces give 77
// before anything is started.
int main(int argc, char *argv[])
{
    if (!gige::loopback_only()) {
        std::fprintf(stderr, "orv_gige_bench: interfaces other than loopback are visible; run it through "
                             "tests/aravis/loopback_only.sh\n");
        return 77;
    }
    // The figures need no screen; a host with one may still show it.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The environment has to be complete before QApplication and the camera code exist, because
    // libraries commonly read such variables once, on first use. This one makes GLib's slice
    // allocator use plain malloc instead of its own caches.
    qputenv("G_SLICE", "always-malloc");
    qputenv("ORV_CAMERA", "aravis");
    qputenv("ORV_ARAVIS_INTERFACES", "GigEVision");
    qputenv("QT_LOGGING_RULES", "orv.*.debug=false");
    QApplication app(argc, argv);
    g_clock.start();
    // Taken from Qt rather than argv, so options QApplication handles itself, such as -platform,
    // do not shift the positions. A missing argument reads as an empty string or the given
    // default.
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("lost"))
        return bench_lost(args.value(2, QStringLiteral("20")).toInt());
    if (mode == QLatin1String("soak"))
        return bench_soak(args.value(2, QStringLiteral("50")).toInt());
    // `counts 10 5` runs for 10 s with 5 packets lost per thousand.
    if (mode == QLatin1String("counts"))
        return bench_counts(args.value(2, QStringLiteral("30")).toDouble(), args.value(3, QStringLiteral("0")).toInt());
    if (mode == QLatin1String("two"))
        return bench_two(args.value(2, QStringLiteral("20")).toInt());
    std::fprintf(stderr, "usage: orv_gige_bench lost [rounds] | soak [rounds] | counts [seconds] [lost per thousand] | two [rounds]\n");
    return 2;
}
