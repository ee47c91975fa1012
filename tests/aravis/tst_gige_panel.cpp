// The panel, made through its Designer plug-in, on a real GigE Vision
// camera: Aravis's simulator on 127.0.0.1, driven as an operator drives it.

#include "gige_main.h"
#include "gv_simulator.h"
#include "log_capture.h"
#include "panel_camera.h"
#include "panel_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using panel::camera_status;
using panel::info_text;
using panel::open_button_down;

// An absent key reads as 0, because an invalid QVariant converts to 0.
qulonglong delivered(QWidget *w)
{
    return camera_status(w).value(QStringLiteral("delivered")).toULongLong();
}

} // namespace

// The tests act through the panel's named child widgets and judge it by its message line, its open
// button and its status map. Each test declares the simulator before the panel, so the panel is
// destroyed first, while its camera still exists.
class TstGigePanel : public QObject
{
    Q_OBJECT

    QScopedPointer<panel::SettingDir> settings;

private slots:
    // Qt Test runs this before every test function and every data row. The setting directory comes
    // first, then the camera file, and both must be there before panel::create(), since a panel
    // reads its settings when it is made.
    void init()
    {
        settings.reset(new panel::SettingDir);
        panel::write_camera_file(panel::CameraFile());
    }
    // Runs after the test's own panel is gone, also when the test failed. It empties the pointer,
    // so that the reset in init() never has an old directory to delete after the new one was made.
    void cleanup() { settings.reset(); }

    // 打开, free run, 设置 with the exposure read back, 触发模式 with one
    // frame per 软触发, 关闭.
    void operatorFlow()
    {
        gige::Simulator sim(QStringLiteral("GP-FLOW"));
        GIGE_REQUIRE_SIMULATOR(sim);
        QScopedPointer<QWidget> w(panel::create());
        QVERIFY(w);
        panel::click(w.data(), "pushButton_cam_open");
        // Checked without waiting: the button must already be down when the click returns.
        QVERIFY(open_button_down(w.data()));
        QVERIFY(panel::wait_for_pictures(w.data(), 5));
        QVariantMap live = camera_status(w.data());
        QCOMPARE(live.value("state").toString(), QStringLiteral("LIVE"));
        QVERIFY(live.value("camera").toString().contains(QStringLiteral("GP-FLOW")));
        QVERIFY(live.value("width").toInt() > 0 && live.value("height").toInt() > 0);

        auto *exposure = w->findChild<QLineEdit *>(QStringLiteral("lineEdit_cam_exp"));
        exposure->setText(QStringLiteral("2000"));
        panel::click(w.data(), "pushButton_cam_set");
        // The message reads "camera exposure 2000us, saved value 100us": 设置 changes the camera
        // while the saved value stays as it was.
        QCOMPARE(info_text(w.data()), QString::fromUtf8("相机曝光2000us，保存值100us"));
        QCOMPARE(camera_status(w.data()).value("exposure_us").toDouble(), 2000.0);

        // click() and not setChecked(), because only click() emits clicked() as an operator's
        // click does.
        w->findChild<QCheckBox *>(QStringLiteral("checkBox_cam_trigger_on"))->click();
        QCOMPARE(info_text(w.data()), QString::fromUtf8("相机触发模式，等待软触发"));
        QCOMPARE(camera_status(w.data()).value("state").toString(), QStringLiteral("TRIGGER"));
        // The first 500 ms let frames still under way from free run arrive before the count is
        // taken; the second 500 ms must then add none.
        QTest::qWait(500);
        const qulonglong before = delivered(w.data());
        QTest::qWait(500);
        QCOMPARE(delivered(w.data()), before);
        for (qulonglong n = 1; n <= 3; ++n) {
            panel::click(w.data(), "pushButton_software_trigger_once");
            // Counted from before, as the free-run frames are in the total: with 12 delivered so
            // far, the three triggers must lead to 13, 14 and 15.
            QTRY_COMPARE_WITH_TIMEOUT(delivered(w.data()), before + n, 20000);
        }
        // Gives a surplus frame time to show, which the waits above would miss after the last
        // trigger.
        QTest::qWait(300);
        QCOMPARE(delivered(w.data()), before + 3);

        panel::click(w.data(), "pushButton_cam_close");
        QVERIFY(!open_button_down(w.data()));
        QCOMPARE(camera_status(w.data()).value("state").toString(), QStringLiteral("CLOSED"));
        QCOMPARE(info_text(w.data()), QString::fromUtf8("相机已关闭"));
    }

    // The camera killed mid-stream: the panel says so and 打开
    // is up; once the camera answers again, one 打开 streams again.
    void killedThenRestarted()
    {
        gige::Simulator sim(QStringLiteral("GP-LOST"));
        GIGE_REQUIRE_SIMULATOR(sim);
        LogCapture log;
        QScopedPointer<QWidget> w(panel::create());
        panel::click(w.data(), "pushButton_cam_open");
        QVERIFY(panel::wait_for_pictures(w.data(), 5));

        // How soon is the driver's limit (tst_gige_driver) and the bench's figure.
        sim.kill();
        // Only the message is waited for; the button and the state must agree with it at once.
        QTRY_COMPARE_WITH_TIMEOUT(info_text(w.data()), QString::fromUtf8("相机连接中断"), 20000);
        QVERIFY(!open_button_down(w.data()));
        QCOMPARE(camera_status(w.data()).value("state").toString(), QStringLiteral("LOST"));
        const QStringList said = log.lines().filter(QStringLiteral("camera lost: "));
        // The log is captured from before the opening, so one line means one report for the whole
        // run.
        QCOMPARE(said.size(), 1);
        QVERIFY(said.front().contains(QStringLiteral("GP-LOST")));

        QVERIFY(sim.start());
        panel::click(w.data(), "pushButton_cam_open");
        QVERIFY(open_button_down(w.data()));
        QCOMPARE(camera_status(w.data()).value("state").toString(), QStringLiteral("LIVE"));
        QVERIFY(panel::wait_for_pictures(w.data(), 5));
    }

    // Killed, then started again: the panel opens it by itself, in the mode
    // it had, without a click; the attempts meanwhile are on the picture.
    void restartedResumesByItself_data()
    {
        // Each row runs as a test of its own, with fresh settings and a fresh simulator.
        QTest::addColumn<bool>("trigger");
        QTest::newRow("free run") << false;
        QTest::newRow("trigger mode") << true;
    }
    void restartedResumesByItself()
    {
        QFETCH(bool, trigger);
        gige::Simulator sim(QStringLiteral("GP-BACK"));
        GIGE_REQUIRE_SIMULATOR(sim);
        LogCapture log;
        QScopedPointer<QWidget> w(panel::create());
        panel::click(w.data(), "pushButton_cam_open");
        QVERIFY(panel::wait_for_pictures(w.data(), 3));
        if (trigger) {
            w->findChild<QCheckBox *>(QStringLiteral("checkBox_cam_trigger_on"))->click();
            QCOMPARE(camera_status(w.data()).value("state").toString(), QStringLiteral("TRIGGER"));
            panel::click(w.data(), "pushButton_software_trigger_once");
        }

        sim.kill();
        if (trigger)
            panel::click(w.data(), "pushButton_software_trigger_once");
        QTRY_COMPARE_WITH_TIMEOUT(camera_status(w.data()).value("state").toString(), QStringLiteral("LOST"), 20000);
        // The simulator is still down here, so at least one attempt is made before there is a
        // camera to find, and the later success shows that the panel kept trying.
        QTRY_VERIFY_WITH_TIMEOUT(camera_status(w.data()).value("reconnect_attempts").toInt() >= 1, 20000);
        QVERIFY(!open_button_down(w.data()));

        QVERIFY(sim.start());
        // Nothing is clicked after the restart; the state must return to the one the row had
        // before the kill.
        QTRY_COMPARE_WITH_TIMEOUT(camera_status(w.data()).value("state").toString(),
                                  trigger ? QStringLiteral("TRIGGER") : QStringLiteral("LIVE"), 20000);
        QVERIFY(open_button_down(w.data()));
        QCOMPARE(info_text(w.data()), QString::fromUtf8(trigger ? "相机已重新连接，相机触发模式，等待软触发"
                                                                : "相机已重新连接，相机自由运行"));
        // One line however many attempts it took.
        QCOMPARE(log.lines().filter(QStringLiteral("camera reconnected: ")).size(), 1);
        QVERIFY(log.lines().filter(QStringLiteral("camera reconnected: ")).front().contains(QStringLiteral("GP-BACK")));
        if (trigger) {
            // Taken anew after the reconnection, so the check doesn't depend on whether the count
            // starts again with the new connection.
            const qulonglong before = delivered(w.data());
            panel::click(w.data(), "pushButton_software_trigger_once");
            QTRY_COMPARE_WITH_TIMEOUT(delivered(w.data()), before + 1, 20000);
        } else {
            QVERIFY(panel::wait_for_pictures(w.data(), 5));
        }
    }
};

ORV_GIGE_TEST_MAIN(TstGigePanel, QApplication)
#include "tst_gige_panel.moc"
