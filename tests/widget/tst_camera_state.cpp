// The panel tells the truth about its camera, driven through the plug-in on
// the virtual camera's fault switches: the state on the picture, a camera
// lost and opened again, trigger settings that act at once, and the host
// slots that do what the camera tab does.

#include "learn_steps.h"
#include "log_capture.h"
#include "panel_camera.h"
#include "panel_on_camera.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include <memory>

namespace {

// The picture's bottom-left corner, where the status line is drawn.
QImage status_corner(QWidget *w)
{
    const QImage shown = panel::shown_image(w);
    return shown.copy(0, shown.height() - 24, 300, 24);
}

double mean_grey(const QImage &img)
{
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += qGray(img.pixel(x, y));
    return sum / (img.width() * img.height());
}

} // namespace

class TestCameraState : public QObject
{
    Q_OBJECT

    QScopedPointer<panel::SettingDir> settings;

private slots:
    void init()
    {
        settings.reset(new panel::SettingDir);
        panel::write_camera_file(panel::CameraFile());
    }
    void cleanup()
    {
        orv_sdk::set_default_sdk(nullptr);
        settings.reset();
    }

    // LIVE with its rates, TRIGGER waiting then answered, FROZEN on a
    // file, CLOSED over the dimmed last frame; each change signalled once.
    void statesOnThePictureAndForHosts()
    {
        PanelOnCamera p(25.0);
        QSignalSpy states(p.w(), SIGNAL(sig_camera_state(QString)));
        QCOMPARE(p.state(), QStringLiteral("CLOSED"));

        panel::click(p.w(), "pushButton_cam_open");
        QVERIFY(p.open_down());
        QCOMPARE(p.state(), QStringLiteral("LIVE"));
        QVERIFY(p.frames_shown(30));
        // Rates are measured, and never above the camera's own 25 fps (a
        // frame counted twice would be); how high they get depends on the
        // machine, which a sanitizer build slows many times.
        QTRY_VERIFY_WITH_TIMEOUT(p.status().value("fps_received").toDouble() > 0.0, 20000);
        const QVariantMap live = p.status();
        QCOMPARE(live.value("width").toInt(), 1292);
        QCOMPARE(live.value("height").toInt(), 964);
        QVERIFY(live.value("fps_received").toDouble() <= 40.0);
        QVERIFY(live.value("fps_shown").toDouble() > 0.0);
        QVERIFY(live.value("fps_shown").toDouble() <= 40.0);
        QVERIFY(live.value("shown").toULongLong() >= 10);
        QVERIFY(live.value("delivered").toULongLong() >= live.value("shown").toULongLong());
        QCOMPARE(live.value("lost").toULongLong(), 0ull);
        QCOMPARE(live.value("exposure_us").toDouble(), 100.0);
        QVERIFY(live.contains("gain_db"));
        QVERIFY(p.w()->property("statusLineVisible").toBool());

        // 触发模式 on while open: TRIGGER at once, waiting, then one frame.
        p.w()->findChild<QCheckBox *>(QStringLiteral("checkBox_cam_trigger_on"))->click();
        QCOMPARE(p.state(), QStringLiteral("TRIGGER"));
        QCOMPARE(p.info(), QString::fromUtf8("相机触发模式，等待软触发"));
        QTest::qWait(300);
        const qulonglong before = p.status().value("delivered").toULongLong();
        QTest::qWait(300);
        QCOMPARE(p.status().value("delivered").toULongLong(), before);
        panel::click(p.w(), "pushButton_software_trigger_once");
        QTRY_COMPARE_WITH_TIMEOUT(p.status().value("delivered").toULongLong(), before + 1, 20000);

        const QString file = QDir(panel::setting_dir()).filePath(QStringLiteral("frozen.png"));
        QVERIFY(panel::shown_image(p.w()).save(file));
        QString refusal = QStringLiteral("unset");
        QMetaObject::invokeMethod(p.w(), "open_picture", Qt::DirectConnection, Q_RETURN_ARG(QString, refusal),
                                  Q_ARG(QString, file));
        QCOMPARE(refusal, QString());
        QCOMPARE(p.state(), QStringLiteral("FROZEN"));
        QCOMPARE(p.status().value("frozen_file").toString(), QStringLiteral("frozen.png"));

        // 打开 ends the frozen picture; 关闭 then dims the last frame.
        panel::click(p.w(), "pushButton_cam_open");
        QCOMPARE(p.state(), QStringLiteral("TRIGGER"));
        const qulonglong shown_before = p.status().value("shown").toULongLong();
        panel::click(p.w(), "pushButton_software_trigger_once");
        // A camera frame on the display again, not only the status line redrawn.
        QTRY_VERIFY_WITH_TIMEOUT(p.status().value("shown").toULongLong() > shown_before, 20000);
        const double lit = mean_grey(panel::shown_image(p.w()).copy(100, 100, 200, 200));
        panel::click(p.w(), "pushButton_cam_close");
        QCOMPARE(p.state(), QStringLiteral("CLOSED"));
        const double dimmed = mean_grey(panel::shown_image(p.w()).copy(100, 100, 200, 200));
        QVERIFY2(dimmed < lit * 0.75, qPrintable(QStringLiteral("%1 %2").arg(lit).arg(dimmed)));

        QStringList said;
        for (const QList<QVariant> &args : states)
            said << args.at(0).toString();
        QCOMPARE(said, (QStringList{"LIVE", "TRIGGER", "FROZEN", "TRIGGER", "CLOSED"}));
    }

    // The status line is drawn in the corner after the overlay, which shows
    // through it, and a host can turn it off.
    void statusLineOverTheOverlay()
    {
        panel::write_template_file(panel::three_templates());
        PanelOnCamera p(25.0);
        panel::click(p.w(), "pushButton_cam_open");
        QVERIFY(p.frames_shown(2));
        p.call("close_camera");
        const QImage plain = status_corner(p.w());
        // A ROI over the line's corner: it shows through the line.
        QVERIFY(panel::open_learning_page(p.w(), 0));
        panel::click(p.w(), "pushButton_learn_select");
        panel::drag(p.w(), QPoint(8, 300), QPoint(120, 476));
        const QImage with_roi = status_corner(p.w());
        QVERIFY(with_roi != plain);
        QVERIFY(p.w()->setProperty("statusLineVisible", false));
        QVERIFY(!p.w()->property("statusLineVisible").toBool());
        const QImage without_line = status_corner(p.w());
        QVERIFY(without_line != with_roi);
        // Only the corner changes.
        const QImage shown = panel::shown_image(p.w());
        QVERIFY(p.w()->setProperty("statusLineVisible", true));
        QCOMPARE(panel::shown_image(p.w()).copy(0, 0, 646, 400), shown.copy(0, 0, 646, 400));
        QCOMPARE(status_corner(p.w()), with_roi);
        // The ROI's edge runs through the line: the line's pixels there are
        // not those of the line over the plain picture.
        int differing = 0;
        for (int x = 0; x < 300; ++x)
            differing += with_roi.pixel(x, 12) != plain.pixel(x, 12) ? 1 : 0;
        QVERIFY(differing > 0);
    }

    // Unplugged at 25 frames a second: the info line and the
    // picture say so, 打开 comes up and the log names the camera; 打开
    // finds nothing while it is away and opens it with one click once back.
    void lostThenOpenedAgain()
    {
        PanelOnCamera p(25.0);
        LogCapture log;
        panel::click(p.w(), "pushButton_cam_open");
        QVERIFY(p.frames_shown(5));

        // How soon is the driver's limit (tst_camera_loss) and the bench's figure.
        p.camera->set_lost(true);
        QTRY_COMPARE_WITH_TIMEOUT(p.info(), QString::fromUtf8("相机连接中断"), 20000);
        QVERIFY(!p.open_down());
        QCOMPARE(p.state(), QStringLiteral("LOST"));
        QCOMPARE(log.lines().filter(QStringLiteral("camera lost: Orv Virtual camera VC-M (ORV-VC-0001): ")).size(), 1);
        const QImage lost_picture = panel::shown_image(p.w());
        QTest::qWait(300);
        QCOMPARE(panel::shown_image(p.w()), lost_picture);

        QCOMPARE(p.call("open_camera"), QString::fromUtf8("未找到相机"));
        QVERIFY(!p.open_down());
        QCOMPARE(p.state(), QStringLiteral("LOST"));

        p.camera->set_lost(false);
        panel::click(p.w(), "pushButton_cam_open");
        QVERIFY(p.open_down());
        QCOMPARE(p.state(), QStringLiteral("LIVE"));
        QVERIFY(p.frames_shown(5));
        QCOMPARE(p.status().value("lost").toULongLong(), 0ull);
    }

    // Lost between frames while a search runs, and around close: nothing
    // crashes and the panel ends closed.
    void lostAroundSearchAndClose()
    {
        PanelOnCamera p(50.0);
        panel::write_template_file(panel::three_templates());
        PanelOnCamera q(50.0); // reads the list this test wrote
        panel::click(q.w(), "pushButton_cam_open");
        QVERIFY(q.frames_shown(3));
        QVERIFY(panel::learn(q.w(), 0, QPoint(100, 100), QPoint(220, 200)));
        q.w()->findChild<QTabWidget *>(QStringLiteral("tabWidget_ctrl"))->setCurrentIndex(0);
        q.camera->set_lost(true);
        for (int i = 0; i < 5; ++i) {
            QVariantList found;
            QMetaObject::invokeMethod(q.w(), "search", Qt::DirectConnection, Q_RETURN_ARG(QVariantList, found),
                                      Q_ARG(int, 0));
            QTest::qWait(150);
        }
        QTRY_COMPARE_WITH_TIMEOUT(q.state(), QStringLiteral("LOST"), 20000);
        panel::click(q.w(), "pushButton_cam_close");
        QCOMPARE(q.state(), QStringLiteral("CLOSED"));
        QCOMPARE(q.call("close_camera"), QString::fromUtf8("相机未打开"));

        // Lost just before close: the close lets go of nothing twice.
        q.camera->set_lost(false);
        QCOMPARE(q.call("open_camera"), QString());
        q.camera->set_lost(true);
        panel::click(q.w(), "pushButton_cam_close");
        QTest::qWait(300);
        QCOMPARE(q.state(), QStringLiteral("CLOSED"));
        QVERIFY(!q.open_down());
    }

    // Two panels on two cameras: one lost, the other streams on, also while
    // the lost one tries again (its discovery shares the device thread);
    // the lost one resumes by itself, the other is untouched.
    void oneOfTwoLost()
    {
        PanelOnCamera a(25.0), b(25.0);
        QVERIFY(b.open_streaming());
        QVERIFY(a.streaming_then_lost());
        const qulonglong shown = b.status().value("shown").toULongLong();
        QTRY_VERIFY_WITH_TIMEOUT(b.status().value("shown").toULongLong() >= shown + 10, 20000);
        QCOMPARE(b.state(), QStringLiteral("LIVE"));
        QVERIFY(b.open_down());
        QTRY_VERIFY_WITH_TIMEOUT(a.reconnect_attempts() >= 2, 20000);
        QVERIFY(b.frames_shown(10));
        QCOMPARE(b.state(), QStringLiteral("LIVE"));
        QCOMPARE(b.reconnect_attempts(), -1);
        a.camera->set_lost(false);
        QTRY_COMPARE_WITH_TIMEOUT(a.state(), QStringLiteral("LIVE"), 20000);
        QVERIFY(a.frames_shown(3));
        QVERIFY(b.frames_shown(3));
        QVERIFY(a.open_down() && b.open_down());
    }

    // Frames that arrive damaged or not at all are counted, not shown.
    void lostFramesCounted()
    {
        PanelOnCamera p(100.0);
        p.camera->set_frame_faults(5, 9);
        panel::click(p.w(), "pushButton_cam_open");
        QTRY_VERIFY_WITH_TIMEOUT(p.status().value("completed").toULongLong() >= 50, 20000);
        p.call("close_camera");
        const QVariantMap s = p.status();
        const qulonglong completed = s.value("completed").toULongLong();
        const qulonglong incomplete = s.value("incomplete").toULongLong();
        const qulonglong missing = s.value("missing").toULongLong();
        QVERIFY(incomplete > 0 && missing > 0);
        QCOMPARE(s.value("lost").toULongLong(), incomplete + missing);
        // One frame number in nine never comes; one in five of the others is damaged.
        const double span = static_cast<double>(completed + incomplete + missing);
        QVERIFY(qAbs(missing / span - 1.0 / 9.0) < 0.03);
        QVERIFY(s.value("shown").toULongLong() <= s.value("delivered").toULongLong());
        QCOMPARE(s.value("delivered").toULongLong(), completed);
        QCOMPARE(p.state(), QStringLiteral("CLOSED"));
    }

    // 触发方式 and 触发模式 while open, as the camera now runs; closed, they
    // wait for the saved settings and the next open.
    void triggerSettingsActAtOnce_data()
    {
        QTest::addColumn<bool>("trigger_on");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("frames_flow");
        QTest::newRow("on, software") << true << 1 << QString::fromUtf8("相机触发模式，等待软触发") << "TRIGGER" << false;
        QTest::newRow("on, hardware") << true << 2 << QString::fromUtf8("相机触发模式，等待硬件触发") << "TRIGGER" << false;
        QTest::newRow("on, free") << true << 0 << QString::fromUtf8("相机自由运行") << "LIVE" << true;
        QTest::newRow("off, software") << false << 1 << QString::fromUtf8("相机自由运行") << "LIVE" << true;
    }
    void triggerSettingsActAtOnce()
    {
        QFETCH(bool, trigger_on);
        QFETCH(int, mode);
        PanelOnCamera p(50.0);
        panel::click(p.w(), "pushButton_cam_open");
        QVERIFY(p.frames_shown(2));
        auto *box = p.w()->findChild<QCheckBox *>(QStringLiteral("checkBox_cam_trigger_on"));
        auto *combo = p.w()->findChild<QComboBox *>(QStringLiteral("comboBox_cam_trigger_mode"));
        // Each change acts: the last one leaves the row's settings.
        box->setChecked(true);
        combo->setCurrentIndex(mode);
        box->setChecked(trigger_on);
        QTEST(p.info(), "said");
        QTEST(p.state(), "state");
        QTest::qWait(200);
        const qulonglong before = p.status().value("delivered").toULongLong();
        QTest::qWait(300);
        const bool flowed = p.status().value("delivered").toULongLong() > before;
        QTEST(flowed, "frames_flow");

        // Closed: nothing is sent, and the next open uses the saved settings.
        p.call("close_camera");
        box->setChecked(!trigger_on);
        QCOMPARE(p.info(), QString::fromUtf8("相机已关闭"));
        QCOMPARE(p.call("open_camera"), QString());
        QCOMPARE(p.state(), QStringLiteral("LIVE")); // saved: trigger mode off
    }

    // The host slots answer what the operator would read.
    void hostSlotsRefuseAsTheTabDoes()
    {
        PanelOnCamera p(25.0);
        QCOMPARE(p.call("trigger"), QString::fromUtf8("相机未打开"));
        QCOMPARE(p.call("close_camera"), QString::fromUtf8("相机未打开"));
        QString refusal;
        QMetaObject::invokeMethod(p.w(), "set_exposure", Qt::DirectConnection, Q_RETURN_ARG(QString, refusal), Q_ARG(int, 500));
        QCOMPARE(refusal, QString::fromUtf8("相机未打开"));
        QMetaObject::invokeMethod(p.w(), "set_gain", Qt::DirectConnection, Q_RETURN_ARG(QString, refusal), Q_ARG(double, 3.0));
        QCOMPARE(refusal, QString::fromUtf8("相机未打开"));

        QCOMPARE(p.call("open_camera"), QString());
        QVERIFY(p.open_down());
        QCOMPARE(p.call("open_camera"), QString());
        QMetaObject::invokeMethod(p.w(), "set_exposure", Qt::DirectConnection, Q_RETURN_ARG(QString, refusal), Q_ARG(int, 250));
        QCOMPARE(refusal, QString());
        QCOMPARE(p.status().value("exposure_us").toDouble(), 250.0);
        QCOMPARE(p.info(), QString::fromUtf8("相机曝光250us，保存值100us"));
        QMetaObject::invokeMethod(p.w(), "set_exposure", Qt::DirectConnection, Q_RETURN_ARG(QString, refusal), Q_ARG(int, 10));
        QCOMPARE(refusal, QString::fromUtf8("曝光时间须大于10us"));
        QMetaObject::invokeMethod(p.w(), "set_exposure", Qt::DirectConnection, Q_RETURN_ARG(QString, refusal), Q_ARG(int, 2000000));
        QCOMPARE(refusal, QString::fromUtf8("相机不接受曝光时间2000000us"));
        QCOMPARE(p.status().value("exposure_us").toDouble(), 250.0);

        QMetaObject::invokeMethod(p.w(), "set_gain", Qt::DirectConnection, Q_RETURN_ARG(QString, refusal), Q_ARG(double, 6.5));
        QCOMPARE(refusal, QString());
        QCOMPARE(p.status().value("gain_db").toDouble(), 6.5);
        QMetaObject::invokeMethod(p.w(), "set_gain", Qt::DirectConnection, Q_RETURN_ARG(QString, refusal), Q_ARG(double, 99.0));
        QCOMPARE(refusal, QString::fromUtf8("相机不接受增益99dB"));
        QCOMPARE(p.call("trigger"), QString());
        QCOMPARE(p.call("close_camera"), QString());
        QVERIFY(!p.open_down());
        QCOMPARE(p.state(), QStringLiteral("CLOSED"));
    }
};

QTEST_MAIN(TestCameraState)
#include "tst_camera_state.moc"
