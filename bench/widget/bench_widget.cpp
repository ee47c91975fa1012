// Cost of the panel's frame slot, of the overlay painted onto each frame,
// and the frame rate from the virtual camera to the display label.
//
//   bench_widget --benchmark_counters_tabular=true
//   bench_widget --benchmark_filter=BM_set_cam_img   (fitted against zoomed)

#include <display_overlay.h>
#include <picture_status_line.h>
#include <q_orvctrl.h>
#include <virtual_camera/virtual_camera.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QWheelEvent>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Raised by the message handler, which Qt calls in whichever thread logs, hence atomic. Relaxed
// order is enough because no other data is published through it.
std::atomic<long> g_shown{0};

// Counts the frames the panel shows by their size line; drops every line so
// that printing does not enter the figures.
void count_shown(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    // The count rests on the text of the panel's log line: if that line no longer starts with
    // "w:", shown_fps drops to 0 while the panel still works.
    if (msg.startsWith(QLatin1String("w:")))
        g_shown.fetch_add(1, std::memory_order_relaxed);
}

bool show_frame(QWidget *panel, cv::Mat *frame)
{
    // The direct connection runs the slot inside this call, so its whole cost falls into the
    // caller's timing. The result is false when no slot of that name and signature is found; it
    // says nothing about what the slot did with the frame.
    return QMetaObject::invokeMethod(panel, "set_cam_img", Qt::DirectConnection, Q_ARG(cv::Mat *, frame));
}

void BM_memcpy_frame(benchmark::State &state)
{
    // One channel is 1292 * 964 = 1245488 bytes, three are 3736464: the sizes of the frames in
    // BM_set_cam_img, so the two results can be compared.
    const std::size_t bytes = std::size_t(1292) * 964 * std::size_t(state.range(0));
    std::vector<unsigned char> src(bytes, 7), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        // Nothing reads dst, so without this and the clobber the compiler could drop the copy and
        // the loop would time nothing.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_memcpy_frame)->Arg(1)->Arg(3)->ArgName("channels");

// Copy, layout on the 646 x 482 display, conversion and pixmap of one
// 1292 x 964 frame, at fit (notches 0, half size) and zoomed in by wheel
// notches about the display's centre: 4 is 1:1, 8 is 2x, 16 is 8x, 20 is
// 16x. The zoomed display path is to cost at most 1.5 times the fitted one.
void BM_set_cam_img(benchmark::State &state)
{
    const int channels = int(state.range(0));
    const int notches = int(state.range(1));
    Q_OrvCtrl panel;
    // The closed camera's state and the zoom on the picture, or no status
    // line at all.
    panel.setProperty("statusLineVisible", state.range(2) != 0);
    cv::Mat frame(964, 1292, channels == 1 ? CV_8UC1 : CV_8UC3);
    cv::randu(frame, cv::Scalar::all(0), cv::Scalar::all(255));
    if (!show_frame(&panel, &frame))
        state.SkipWithError("set_cam_img not reachable");
    for (int i = 0; i < notches; ++i) {
        QWheelEvent turn(QPointF(323, 241), QPointF(323, 241), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(&panel, &turn);
    }
    for (auto _ : state) {
        if (!show_frame(&panel, &frame))
            state.SkipWithError("set_cam_img not reachable");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_set_cam_img)
    ->ArgsProduct({{1, 3}, {0, 4, 8, 16, 20}, {0, 1}})
    ->ArgNames({"channels", "notches", "status_line"})
    ->Unit(benchmark::kMillisecond);

// The overlay painted onto one 646 x 482 display pixmap, as each frame is
// composed: the ROI with `matches` found instances (outline, cross, label),
// or with the red "not found" when there are none.
void BM_overlay_paint(benchmark::State &state)
{
    const int matches = int(state.range(0));
    QImage picture(646, 482, QImage::Format_Indexed8);
    picture.setColorCount(256);
    for (int i = 0; i < 256; ++i)
        picture.setColor(i, qRgb(i, i, i));
    picture.fill(90);
    QPixmap pixmap = QPixmap::fromImage(picture);
    orv::DisplayOverlay overlay([] {});
    overlay.show_roi(QRect(200, 120, 144, 144));
    QVector<orv::OverlayMatch> found;
    for (int i = 0; i < matches; ++i)
        found << orv::overlay_match(QPointF(300 + 250 * i, 400), QPointF(300 + 250 * i, 400), 12.3 * i, 1.02,
                                    QSize(144, 144), QStringLiteral("fiducial 97 % 12.3°"));
    // Camera pixels at half size, as the default display shows them.
    const QTransform camera_to_display = QTransform::fromScale(0.5, 0.5);
    if (matches > 0)
        overlay.show_matches(found);
    else
        overlay.show_not_found(QStringLiteral("fiducial not found"));
    for (auto _ : state) {
        QPainter painter(&pixmap);
        overlay.paint(painter, camera_to_display, QSize(646, 482));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_overlay_paint)->Arg(0)->Arg(1)->Arg(3)->ArgName("matches")->Unit(benchmark::kMicrosecond);

// The status line painted onto one 646 x 482 display pixmap, as each frame
// is composed, with the live camera's segment (and a zoom and a pixel
// segment with `segments` 3). Set against BM_set_cam_img: a frame's display.
void BM_status_line_paint(benchmark::State &state)
{
    QPixmap pixmap(646, 482);
    pixmap.fill(QColor(90, 90, 90));
    orv::PictureStatusLine line;
    line.set_segment(QStringLiteral("camera"), QStringLiteral("LIVE  25.0 fps received, 24.9 shown, 3 lost"));
    if (state.range(0) > 1) {
        line.set_segment(QStringLiteral("zoom"), QStringLiteral("200 %"));
        line.set_segment(QStringLiteral("pixel"), QStringLiteral("(815, 283) 142"));
    }
    for (auto _ : state) {
        QPainter painter(&pixmap);
        line.paint(painter, pixmap.rect());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_status_line_paint)->Arg(1)->Arg(3)->ArgName("segments")->Unit(benchmark::kMicrosecond);

// Forwards to the virtual camera and counts the frames it hands over.
class CountingSdk : public orv_sdk::CameraSdk
{
public:
    explicit CountingSdk(std::shared_ptr<orv_sdk::CameraSdk> inner) : m_inner(std::move(inner)) {}
    // Raised on the thread that delivers frames and read and reset by the benchmark, hence atomic.
    std::atomic<long> frames{0};

    orv_sdk::Status init_lib() override { return m_inner->init_lib(); }
    orv_sdk::Status close_lib() override { return m_inner->close_lib(); }
    orv_sdk::Status update_device_list(std::uint32_t *n, std::uint32_t t) override { return m_inner->update_device_list(n, t); }
    orv_sdk::Status get_all_device_info(orv_sdk::DeviceInfo *i, std::size_t *s) override { return m_inner->get_all_device_info(i, s); }
    orv_sdk::Status open_device(const orv_sdk::OpenParam *p, orv_sdk::DeviceHandle *h) override { return m_inner->open_device(p, h); }
    orv_sdk::Status close_device(orv_sdk::DeviceHandle h) override { return m_inner->close_device(h); }
    orv_sdk::Status is_implemented(orv_sdk::DeviceHandle h, orv_sdk::FeatureId f, bool *b) override { return m_inner->is_implemented(h, f, b); }
    orv_sdk::Status get_int(orv_sdk::DeviceHandle h, orv_sdk::FeatureId f, std::int64_t *v) override { return m_inner->get_int(h, f, v); }
    orv_sdk::Status set_float(orv_sdk::DeviceHandle h, orv_sdk::FeatureId f, double v) override { return m_inner->set_float(h, f, v); }
    orv_sdk::Status get_enum(orv_sdk::DeviceHandle h, orv_sdk::FeatureId f, std::int64_t *v) override { return m_inner->get_enum(h, f, v); }
    orv_sdk::Status set_enum(orv_sdk::DeviceHandle h, orv_sdk::FeatureId f, std::int64_t v) override { return m_inner->set_enum(h, f, v); }
    orv_sdk::Status send_command(orv_sdk::DeviceHandle h, orv_sdk::FeatureId f) override { return m_inner->send_command(h, f); }
    // The caller's pointer and callback are stored before the inner call, because a frame may
    // arrive before that call returns. There is room for one registration; a second replaces the
    // first.
    orv_sdk::Status register_capture_callback(orv_sdk::DeviceHandle h, void *user, orv_sdk::CaptureCallback cb) override
    {
        m_user = user;
        m_callback = cb;
        return m_inner->register_capture_callback(h, this, &CountingSdk::trampoline);
    }
    orv_sdk::Status unregister_capture_callback(orv_sdk::DeviceHandle h) override { return m_inner->unregister_capture_callback(h); }

private:
    static void trampoline(orv_sdk::FrameData *frame)
    {
        // The inner SDK was given this object as its user pointer, which is how a static function
        // finds its way back to the instance.
        auto *self = static_cast<CountingSdk *>(frame->user_param);
        // Frames with another status are still passed on, but do not enter the count.
        if (frame->status == orv_sdk::Ok)
            self->frames.fetch_add(1, std::memory_order_relaxed);
        // The receiver expects the pointer it registered, so it must be put back before the
        // callback runs.
        frame->user_param = self->m_user;
        self->m_callback(frame);
    }
    std::shared_ptr<orv_sdk::CameraSdk> m_inner;
    void *m_user = nullptr;
    orv_sdk::CaptureCallback m_callback = nullptr;
};

// Counts the queued frame calls that reach the panel.
class MetaCallCounter : public QObject
{
public:
    // A plain long is enough: an event filter runs in the thread of the object it watches, here
    // the GUI thread that also reads the count.
    long calls = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Every queued call to the panel arrives as this event type, so a queued call that carries
        // no frame would be counted as well.
        if (e->type() == QEvent::MetaCall)
            ++calls;
        // False lets the event go on to the panel; true would swallow the frame.
        return false;
    }
};

// The camera free-running as fast as it can for two seconds; the panel shows
// what the GUI thread keeps up with.
void BM_camera_to_label(benchmark::State &state)
{
    orv_sdk::VirtualCameraConfig config;
    // A rate far above what can be reached, so the camera's own speed is the limit and not its
    // timer.
    config.fps = 1e6;
    config.color = state.range(0) == 3;
    auto sdk = std::make_shared<CountingSdk>(std::make_shared<orv_sdk::VirtualCamera>(config));
    // Set before the panel is built in the loop, and cleared only after the last panel has gone
    // out of scope.
    orv_sdk::set_default_sdk(sdk);
    double camera_fps = 0, shown_fps = 0, queued = 0;
    for (auto _ : state) {
        Q_OrvCtrl panel;
        MetaCallCounter counter;
        panel.installEventFilter(&counter);
        g_shown = 0;
        panel.findChild<QPushButton *>(QStringLiteral("pushButton_cam_open"))->click();
        QElapsedTimer clock;
        clock.start();
        // Each call handles events for at most about 50 ms, so the clock is looked at regularly
        // even when frames keep the queue full.
        while (clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The loop can run past 2000 ms by its last round, so the rates use the time that really
        // passed: 410 frames in 2.05 s are 200 per second.
        const double seconds = clock.nsecsElapsed() / 1e9;
        const long emitted = sdk->frames.load();
        camera_fps = emitted / seconds;
        shown_fps = g_shown.load() / seconds;
        // Good frames handed over minus calls that reached the panel: 1000 and 400 leave 600
        // waiting. The camera is still running at this point, so this is a snapshot.
        queued = double(emitted - counter.calls);
        panel.findChild<QPushButton *>(QStringLiteral("pushButton_cam_close"))->click();
        // The counter outlives the panel, so it is put back to zero for a further round; g_shown
        // is reset at the start of each round.
        sdk->frames = 0;
    }
    state.counters["camera_fps"] = camera_fps;
    state.counters["shown_fps"] = shown_fps;
    state.counters["queued_at_end"] = queued;
    orv_sdk::set_default_sdk(nullptr);
}
// The body runs for its own fixed two seconds, so one iteration is set instead of letting the
// library choose a number.
BENCHMARK(BM_camera_to_label)->Arg(1)->Arg(3)->ArgName("channels")->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform while QApplication is constructed, so this has to come first. A
    // platform the caller has chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // From here on the handler takes all Qt messages of the process, warnings included, and prints
    // none of them.
    qInstallMessageHandler(count_shown);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
