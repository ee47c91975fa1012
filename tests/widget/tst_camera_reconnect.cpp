// A lost camera opened again by the panel itself, driven through the plug-in
// on the virtual camera's loss switch: the attempts on the picture and for
// hosts, the mode it resumes, and the settings that turn it off (two panels,
// one lost: tst_camera_state).

#include "log_capture.h"
#include "panel_camera.h"
#include "panel_on_camera.h"

#include <QCheckBox>
#include <QElapsedTimer>

#include <optional>


class TestCameraReconnect : public QObject
{
    Q_OBJECT

    QScopedPointer<panel::SettingDir> settings;

    void write_settings(std::optional<int> reconnect_ms)
    {
        panel::CameraFile file;
        file.reconnect_ms = reconnect_ms;
        panel::write_camera_file(file);
    }

private slots:
    void init() { settings.reset(new panel::SettingDir); }
    void cleanup()
    {
        orv_sdk::set_default_sdk(nullptr);
        settings.reset();
    }

    // Lost, the panel tries again on its own, one attempt per interval at
    // most, counted on the picture and for hosts, and resumes the mode the
    // camera had (free run, or trigger mode switched on at the tab) once
    // it answers: 打开 down, the info line says so, frames as before.
    void resumesByItself_data()
    {
        // -1: the file has no key, as files written before it.
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("trigger");
        QTest::addColumn<QString>("said");
        const QString free_run = QString::fromUtf8("相机已重新连接，相机自由运行");
        const QString triggered = QString::fromUtf8("相机已重新连接，相机触发模式，等待软触发");
        QTest::newRow("free run, no key in the file: 2 s") << -1 << false << free_run;
        QTest::newRow("trigger mode, 2.5 s") << 2500 << true << triggered;
        QTest::newRow("free run, 500 ms raised to 2 s") << 500 << false << free_run;
    }
    void resumesByItself()
    {
        QFETCH(int, interval);
        QFETCH(bool, trigger);
        QFETCH(QString, said);
        write_settings(interval < 0 ? std::optional<int>() : interval);
        const int spacing = std::max(2000, interval);
        PanelOnCamera p(25.0);
        LogCapture log;
        panel::click(p.w(), "pushButton_cam_open");
        QVERIFY(p.frames_shown(3));
        if (trigger) {
            p.w()->findChild<QCheckBox *>(QStringLiteral("checkBox_cam_trigger_on"))->click();
            QCOMPARE(p.state(), QStringLiteral("TRIGGER"));
        }

        // From before the loss is seen: the attempts count from then on.
        QElapsedTimer since_loss;
        since_loss.start();
        p.camera->set_lost(true);
        QTRY_COMPARE_WITH_TIMEOUT(p.state(), QStringLiteral("LOST"), 20000);
        QCOMPARE(p.reconnect_attempts(), 0);
        const QImage before_attempts = panel::shown_image(p.w());
        QTRY_VERIFY_WITH_TIMEOUT(p.reconnect_attempts() >= 1, 20000);
        const QImage first_attempt = panel::shown_image(p.w());
        QTRY_VERIFY_WITH_TIMEOUT(p.reconnect_attempts() >= 2, 20000);
        // Attempt n starts no sooner than n intervals after the loss.
        QVERIFY2(p.reconnect_attempts() <= since_loss.elapsed() / spacing,
                 qPrintable(QStringLiteral("%1 attempts in %2 ms").arg(p.reconnect_attempts()).arg(since_loss.elapsed())));
        // The count is on the picture: each attempt changes its line.
        QVERIFY(first_attempt != before_attempts);
        QVERIFY(panel::shown_image(p.w()) != first_attempt);
        QCOMPARE(p.state(), QStringLiteral("LOST"));
        QVERIFY(!p.open_down());
        QCOMPARE(p.info(), QString::fromUtf8("相机连接中断"));

        p.camera->set_lost(false);
        QTRY_COMPARE_WITH_TIMEOUT(p.state(), trigger ? QStringLiteral("TRIGGER") : QStringLiteral("LIVE"), 20000);
        QVERIFY(p.open_down());
        QCOMPARE(p.info(), said);
        QVERIFY(!p.status().contains(QStringLiteral("reconnect_attempts")));
        QCOMPARE(log.lines().filter(QStringLiteral("camera reconnected: Orv Virtual camera")).size(), 1);
        if (trigger) {
            const qulonglong before = p.status().value("delivered").toULongLong();
            QTest::qWait(300);
            QCOMPARE(p.status().value("delivered").toULongLong(), before);
            panel::click(p.w(), "pushButton_software_trigger_once");
            QTRY_COMPARE_WITH_TIMEOUT(p.status().value("delivered").toULongLong(), before + 1, 20000);
        } else {
            QVERIFY(p.frames_shown(5));
        }
        // Once streaming, it tries no more.
        QTest::qWait(spacing + 300);
        QCOMPARE(log.lines().filter(QStringLiteral("camera reconnected: ")).size(), 1);
    }

    // 0 in the settings: a lost camera stays lost until 打开.
    void offByTheSettings()
    {
        write_settings(0);
        PanelOnCamera p(25.0);
        QVERIFY(p.streaming_then_lost());
        p.camera->set_lost(false);
        QTest::qWait(4500);
        QCOMPARE(p.state(), QStringLiteral("LOST"));
        QCOMPARE(p.reconnect_attempts(), -1);
        QVERIFY(!p.open_down());
        panel::click(p.w(), "pushButton_cam_open");
        QCOMPARE(p.state(), QStringLiteral("LIVE"));
    }
};

QTEST_MAIN(TestCameraReconnect)
#include "tst_camera_reconnect.moc"
