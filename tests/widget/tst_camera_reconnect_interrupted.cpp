// The automatic reconnection of a lost camera interrupted by the operator or
// the host, driven through the plug-in: 关闭 and the panel's deletion between
// two attempts and in the middle of one, while its discovery runs.

#include "log_capture.h"
#include "panel_camera.h"
#include "panel_on_camera.h"

#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// A virtual camera whose discovery takes a while, as a network's does; it
// runs on the driver's device thread, so the panel's events go on meanwhile.
class SlowListCamera : public orv_sdk::VirtualCamera
{
public:
    explicit SlowListCamera(const orv_sdk::VirtualCameraConfig &config)
        : VirtualCamera(config)
    {
    }
    orv_sdk::Status update_device_list(std::uint32_t *count, std::uint32_t timeout_ms) override
    {
        ++m_listing;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const orv_sdk::Status status = VirtualCamera::update_device_list(count, timeout_ms);
        --m_listing;
        return status;
    }
    // A discovery is running now.
    bool listing() const { return m_listing > 0; }

private:
    std::atomic<int> m_listing{0};
};

// Runs `act` once, from the panel's event loop, as soon as the slow
// camera's discovery runs (inside an attempt).
void during_discovery(const std::shared_ptr<SlowListCamera> &camera, QObject *context, std::function<void()> act)
{
    auto *poll = new QTimer(context);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [camera, poll, act] {
        if (!camera->listing())
            return;
        poll->stop();
        poll->deleteLater();
        act();
    });
    poll->start();
}

} // namespace

class TestCameraReconnectInterrupted : public QObject
{
    Q_OBJECT

    QScopedPointer<panel::SettingDir> settings;

private slots:
    void init()
    {
        settings.reset(new panel::SettingDir);
        panel::CameraFile file;
        file.reconnect_ms = 2000;
        panel::write_camera_file(file);
    }
    void cleanup()
    {
        orv_sdk::set_default_sdk(nullptr);
        settings.reset();
    }

    // 关闭 while it tries, between attempts or in the middle of one: the
    // camera stays closed once it answers, and the info line keeps what
    // 关闭 said.
    void closedByHand_data()
    {
        QTest::addColumn<bool>("mid_attempt");
        QTest::newRow("between attempts") << false;
        QTest::newRow("while an attempt's discovery runs") << true;
    }
    void closedByHand()
    {
        QFETCH(bool, mid_attempt);
        auto camera = std::make_shared<SlowListCamera>(camera_config(25.0));
        PanelOnCamera p(camera);
        QVERIFY(p.streaming_then_lost());
        bool clicked = false;
        if (mid_attempt) {
            // The camera answers the attempt that the close interrupts.
            camera->set_lost(false);
            during_discovery(camera, p.w(), [&] {
                clicked = true;
                panel::click(p.w(), "pushButton_cam_close");
            });
            QTRY_VERIFY_WITH_TIMEOUT(clicked, 20000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(p.reconnect_attempts() >= 1, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(!camera->listing(), 20000);
            panel::click(p.w(), "pushButton_cam_close");
            camera->set_lost(false);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!camera->listing(), 20000);
        QTest::qWait(4500);
        QCOMPARE(p.state(), QStringLiteral("CLOSED"));
        QVERIFY(!p.open_down());
        QCOMPARE(p.info(), QString::fromUtf8("相机已关闭"));
        QCOMPARE(p.reconnect_attempts(), -1);
        // The camera is free: one 打开 streams.
        panel::click(p.w(), "pushButton_cam_open");
        QCOMPARE(p.state(), QStringLiteral("LIVE"));
        QVERIFY(p.frames_shown(3));
    }

    // 打开 clicked in the middle of an attempt leaves the open to it: one
    // open, the button and the info line as the attempt says, streaming.
    void openedByHandMidAttempt()
    {
        auto camera = std::make_shared<SlowListCamera>(camera_config(25.0));
        PanelOnCamera p(camera);
        LogCapture log;
        QVERIFY(p.streaming_then_lost());
        camera->set_lost(false);
        bool clicked = false;
        during_discovery(camera, p.w(), [&] {
            clicked = true;
            panel::click(p.w(), "pushButton_cam_open");
        });
        QTRY_VERIFY_WITH_TIMEOUT(clicked, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(p.state(), QStringLiteral("LIVE"), 20000);
        QVERIFY(p.open_down());
        QCOMPARE(p.info(), QString::fromUtf8("相机已重新连接，相机自由运行"));
        QCOMPARE(log.lines().filter(QStringLiteral("camera open")).size(), 2);
        QCOMPARE(log.lines().filter(QStringLiteral("camera open fail")).size(), 0);
        QVERIFY(p.frames_shown(3));
        panel::click(p.w(), "pushButton_cam_close");
        QCOMPARE(p.state(), QStringLiteral("CLOSED"));
    }

    // The panel goes while it tries: deleted between attempts, or by
    // deleteLater from inside an attempt. Nothing is touched afterwards
    // (the sanitizer builds see it), and the camera can be opened by the
    // next panel.
    void destroyedMeanwhile_data()
    {
        QTest::addColumn<bool>("mid_attempt");
        QTest::newRow("deleted between attempts") << false;
        QTest::newRow("deleteLater inside an attempt") << true;
    }
    void destroyedMeanwhile()
    {
        QFETCH(bool, mid_attempt);
        auto camera = std::make_shared<SlowListCamera>(camera_config(25.0));
        {
            PanelOnCamera p(camera);
            QVERIFY(p.streaming_then_lost());
            if (mid_attempt) {
                camera->set_lost(false);
                QPointer<QWidget> gone(p.panel.take());
                during_discovery(camera, gone, [gone] { gone->deleteLater(); });
                QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 20000);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(p.reconnect_attempts() >= 1, 20000);
                p.panel.reset();
                camera->set_lost(false);
            }
        }
        QTest::qWait(300);
        PanelOnCamera next(camera);
        panel::click(next.w(), "pushButton_cam_open");
        QCOMPARE(next.state(), QStringLiteral("LIVE"));
        QVERIFY(next.frames_shown(3));
    }

};

QTEST_MAIN(TestCameraReconnectInterrupted)
#include "tst_camera_reconnect_interrupted.moc"
