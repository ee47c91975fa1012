// Frames on their way to the display: the driver's frame matrix from the
// acquisition thread, matrices handed in by a host, the display size and its
// fallback, and frames that must be ignored.

#include "log_capture.h"
#include "panel_fixture.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Keeps only the captured log lines that begin with "w:", in the order they were logged. The tests
// expect one such line for each frame shown, so the length of the result serves as the number of
// frames that reached the display.
QStringList size_lines(const LogCapture &log)
{
    QStringList out;
    for (const QString &line : log.lines())
        if (line.startsWith(QLatin1String("w:")))
            out << line;
    return out;
}

} // namespace

// The harness is new for each test and each data row, but the panel exists only once a test calls
// rig->make(). That gap is where a test sets up what the panel must find at creation, such as a
// camera file or a colour camera.
class TestFrames : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> rig;
    // Borrowed from rig->panel, so it is never deleted here; cleanup() clears it before the rig
    // goes.
    QWidget *w = nullptr;

    // Needs w to be set. Driver frames can only arrive once the click has registered the SDK
    // callback, so tests call this before deliver_now() or deliver_async().
    void open_camera()
    {
        auto *open = w->findChild<QPushButton *>(QStringLiteral("pushButton_cam_open"));
        QTest::mouseClick(open, Qt::LeftButton);
        QVERIFY(open->isChecked());
        QVERIFY(rig->sdk->has_callback());
    }

private slots:
    void init() { rig = std::make_unique<panel::PanelHarness>(); }
    void cleanup()
    {
        w = nullptr;
        rig.reset();
    }

    void host_frames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QRgb>("pixel");
        QTest::addColumn<QString>("line");
        QTest::newRow("grey") << CV_8UC1 << qRgb(77, 77, 77) << "w:1292,h:964,c:1";
        // OpenCV keeps colour channels blue first, so cv::Scalar(10, 20, 30) has red 30 and must
        // show as qRgb(30, 20, 10). A swap of red and blue on the way would fail this row.
        QTest::newRow("colour") << CV_8UC3 << qRgb(30, 20, 10) << "w:1292,h:964,c:3";
    }
    void host_frames()
    {
        QFETCH(int, type);
        QFETCH(QRgb, pixel);
        QFETCH(QString, line);
        w = rig->make() ? rig->panel.get() : nullptr;
        QVERIFY(w);
        cv::Mat frame(964, 1292, type, type == CV_8UC1 ? cv::Scalar(77) : cv::Scalar(10, 20, 30));
        LogCapture log;
        QVERIFY(panel::show_frame(w, &frame));
        QCOMPARE(size_lines(log), QStringList{line});
        const QImage img = panel::shown_image(w);
        // Half the frame in both directions: 1292 / 2 = 646 and 964 / 2 = 482.
        QCOMPARE(img.size(), QSize(646, 482));
        QCOMPARE(img.pixel(0, 0), pixel);
        QCOMPARE(img.pixel(645, 481), pixel);
        // The same matrix again is a new frame from a host: shown again.
        frame.setTo(type == CV_8UC1 ? cv::Scalar(5) : cv::Scalar(5, 5, 5));
        QVERIFY(panel::show_frame(w, &frame));
        // The log was not cleared, so this counts the line of the first showing plus that of the
        // second.
        QCOMPARE(size_lines(log).size(), 2);
        QCOMPARE(panel::shown_image(w).pixel(10, 10), qRgb(5, 5, 5));
    }

    void ignored_frames()
    {
        w = rig->make() ? rig->panel.get() : nullptr;
        QVERIFY(w);
        cv::Mat frame(964, 1292, CV_8UC1, cv::Scalar(40));
        QVERIFY(panel::show_frame(w, &frame));
        // Starts after the good frame has been shown, so that an empty log below speaks for the
        // two ignored frames alone.
        LogCapture log;
        cv::Mat empty;
        // The result says that the call went through, not that a picture was shown: it is true for
        // a null frame too.
        QVERIFY(panel::show_frame(w, nullptr));
        QVERIFY(panel::show_frame(w, &empty));
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(panel::shown_image(w).pixel(0, 0), qRgb(40, 40, 40));
    }

    void driver_frame_synchronously()
    {
        w = rig->make() ? rig->panel.get() : nullptr;
        QVERIFY(w);
        open_camera();
        LogCapture log;
        // The picture is checked straight after this call with no event loop run by the test, so
        // the frame must be on display when it returns.
        QVERIFY(rig->sdk->deliver_now(orv_sdk::ScriptedFrame::filled(1292, 964, 77)));
        QCOMPARE(size_lines(log), QStringList{QStringLiteral("w:1292,h:964,c:1")});
        QImage img = panel::shown_image(w);
        QCOMPARE(img.size(), QSize(646, 482));
        QVERIFY(img.isGrayscale());
        QCOMPARE(img.pixel(300, 200), qRgb(77, 77, 77));
    }

    void driver_colour_frame()
    {
        // The camera must be a colour one before the panel is made and opens it. The raw frame has
        // one Bayer value per pixel; "c:3" below shows that it was turned into three channels.
        rig->sdk->configure_colour(1292, 964, orv_sdk::ColorFilterBayerRG);
        w = rig->make() ? rig->panel.get() : nullptr;
        QVERIFY(w);
        open_camera();
        LogCapture log;
        QVERIFY(rig->sdk->deliver_now(orv_sdk::ScriptedFrame::filled(1292, 964, 90, orv_sdk::PixelBayer8)));
        QCOMPARE(size_lines(log), QStringList{QStringLiteral("w:1292,h:964,c:3")});
        QCOMPARE(panel::shown_image(w).size(), QSize(646, 482));
        // A flat raw frame is flat grey whatever the layout.
        QCOMPARE(panel::shown_image(w).pixel(300, 200), qRgb(90, 90, 90));
    }

    // Frames from the acquisition thread queue up faster than they are shown;
    // each queued call shows the newest frame once and skips the rest.
    void burst_from_acquisition_thread()
    {
        w = rig->make() ? rig->panel.get() : nullptr;
        QVERIFY(w);
        open_camera();
        LogCapture log;
        std::vector<orv_sdk::ScriptedFrame> frames;
        // Frame i is filled with grey i, so the shown pixel names the frame on display. The number
        // has to stay within a byte, or two frames would share a grey.
        const int n = 40;
        for (int i = 1; i <= n; ++i)
            frames.push_back(orv_sdk::ScriptedFrame::filled(1292, 964, static_cast<std::uint8_t>(i)));
        rig->sdk->deliver_async(std::move(frames));
        QVERIFY(rig->sdk->wait_delivered());
        // Runs the event loop until grey 40, the last frame, is on display or the macro's time is
        // up.
        QTRY_COMPARE(panel::shown_image(w).pixel(100, 100), qRgb(n, n, n));
        QCoreApplication::processEvents();
        // How many frames are shown depends on how the two threads interleave, so only the bounds
        // are fixed: at least one, and no more than the 40 delivered.
        const int shown_frames = size_lines(log).size();
        QVERIFY(shown_frames >= 1);
        QVERIFY(shown_frames <= n);
        // Nothing new arrived: a late queued call changes nothing.
        log.clear();
        QCoreApplication::processEvents();
        QVERIFY(size_lines(log).isEmpty());
    }

    void display_size_from_settings_data()
    {
        QTest::addColumn<int>("show_w");
        QTest::addColumn<int>("show_h");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<bool>("fallback");
        QTest::newRow("configured") << 320 << 240 << QSize(320, 240) << false;
        // One unusable number is enough to bring in the fallback of 646 x 482; the bad value is
        // zero, negative or too large in turn.
        QTest::newRow("zero width") << 0 << 482 << QSize(646, 482) << true;
        QTest::newRow("negative height") << 646 << -5 << QSize(646, 482) << true;
        QTest::newRow("above any display") << 5000 << 482 << QSize(646, 482) << true;
    }
    void display_size_from_settings()
    {
        QFETCH(int, show_w);
        QFETCH(int, show_h);
        QFETCH(QSize, expected);
        QFETCH(bool, fallback);
        panel::CameraFile file;
        file.cam_show_w = show_w;
        file.cam_show_h = show_h;
        // The file must be in place before make(), which is when the panel reads the display size.
        // The log capture also starts first, because the fallback message is checked before any
        // frame is shown.
        panel::write_camera_file(file);
        LogCapture log;
        w = rig->make() ? rig->panel.get() : nullptr;
        QVERIFY(w);
        const QString line = QStringLiteral("display size %1 x %2 unusable, using 646 x 482").arg(show_w).arg(show_h);
        // Compared with the flag rather than just required, so the "configured" row also proves
        // that a usable size logs no complaint.
        QCOMPARE(log.contains(line), fallback);
        cv::Mat frame(964, 1292, CV_8UC1, cv::Scalar(9));
        QVERIFY(panel::show_frame(w, &frame));
        QCOMPARE(panel::shown_image(w).size(), expected);
    }
};

// QTEST_MAIN supplies main() with the application object the widgets need. The class has Q_OBJECT
// inside a .cpp file, so its moc output is included after the definition.
QTEST_MAIN(TestFrames)
#include "tst_frames.moc"
