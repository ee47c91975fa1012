// The camera failing under a running panel: each SDK operation failing in
// turn, frames that stop mid-stream, and the device vanishing while it
// acquires. The panel never crashes, says what failed, and works again as
// soon as the camera does.

#include "panel_fixture.h"

#include <QLineEdit>
#include <QtTest>

using namespace orv_test;
using panel::PanelHarness;
using orv_sdk::ScriptedFrame;
using orv_sdk::ScriptedOp;

Q_DECLARE_METATYPE(orv_sdk::ScriptedOp)

namespace {

const QString kFrameLine = QStringLiteral("w:1292,h:964,c:1");
const QString kNoCamera = QString::fromUtf8("未找到相机");
const QString kOpenFailed = QString::fromUtf8("相机打开失败");

std::vector<ScriptedFrame> frames(int n)
{
    std::vector<ScriptedFrame> out;
    for (int i = 0; i < n; ++i)
        out.push_back(ScriptedFrame::filled(1292, 964, std::uint8_t(i)));
    return out;
}

// The camera works again: a fresh open shows the next frame.
void expect_recovery(PanelHarness &harness)
{
    harness.click("pushButton_cam_close");
    LogCapture log;
    harness.click("pushButton_cam_open");
    QVERIFY(harness.child<QPushButton>("pushButton_cam_open")->isChecked());
    QVERIFY(log.contains(QStringLiteral("camera open")));
    QVERIFY(harness.sdk->deliver_now(ScriptedFrame::filled(1292, 964, 77)));
    QVERIFY(harness.wait_for(log, kFrameLine));
}

} // namespace

class CameraFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void operation_fails_data();
    void operation_fails();
    void library_start_fails();
    void library_close_fails();
    void frames_stop_mid_stream();
    void device_vanishes_while_acquiring();
};

void CameraFaultsTest::operation_fails_data()
{
    QTest::addColumn<ScriptedOp>("op");
    QTest::addColumn<bool>("at_close");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("info");
    QTest::newRow("device list refresh") << ScriptedOp::UpdateDeviceList << false
                                         << QStringLiteral("no camera found") << kNoCamera;
    QTest::newRow("device information") << ScriptedOp::GetAllDeviceInfo << false << QString() << kOpenFailed;
    QTest::newRow("device open") << ScriptedOp::OpenDevice << false << QStringLiteral("camera open fail")
                                 << kOpenFailed;
    QTest::newRow("feature query") << ScriptedOp::IsImplemented << false << QStringLiteral("gray,1292,964")
                                   << QString();
    QTest::newRow("integer read") << ScriptedOp::GetInt << false
                                  << QStringLiteral("camera geometry invalid,0,0") << QString();
    QTest::newRow("enumeration write") << ScriptedOp::SetEnum << false << QStringLiteral("set_trigger_mode fail ")
                                       << QString();
    QTest::newRow("command") << ScriptedOp::SendCommand << false
                             << QStringLiteral("GX_COMMAND_ACQUISITION_START fail") << QString();
    // Silent by design: the device did open; only the missing "ok" line tells.
    QTest::newRow("callback registration") << ScriptedOp::RegisterCaptureCallback << false << QString()
                                           << QString();
    QTest::newRow("callback unregistration") << ScriptedOp::UnregisterCaptureCallback << true << QString()
                                             << QString();
    QTest::newRow("device close") << ScriptedOp::CloseDevice << true << QString() << QString();
}

// One operation fails, the rest work. The panel logs the failure (and shows
// it where the operator looks when the camera did not open), keeps every
// control usable, and opens the camera once the fault is gone.
void CameraFaultsTest::operation_fails()
{
    QFETCH(ScriptedOp, op);
    QFETCH(bool, at_close);
    QFETCH(QString, line);
    QFETCH(QString, info);
    PanelHarness harness;
    QVERIFY(harness.make());
    if (at_close) {
        harness.click("pushButton_cam_open");
        QVERIFY(harness.sdk->has_callback());
    }
    harness.sdk->set_status(op, orv_sdk::ErrorGeneric);
    LogCapture log;

    harness.click(at_close ? "pushButton_cam_close" : "pushButton_cam_open");
    if (!info.isEmpty())
        QCOMPARE(harness.info(), info);
    harness.click("pushButton_software_trigger_once");
    harness.click("pushButton_cam_set");
    harness.click("pushButton_cam_close");

    if (!line.isEmpty())
        QVERIFY2(log.contains(line), qPrintable(log.lines().join(QLatin1Char('|'))));
    if (!info.isEmpty()) {
        // The camera never opened, which each later button says too.
        QCOMPARE(harness.info(), QString::fromUtf8("相机未打开"));
        QVERIFY(!harness.child<QPushButton>("pushButton_cam_open")->isChecked());
    }
    QCOMPARE(harness.sdk->call_count(op) > 0, true);

    harness.sdk->set_status(op, orv_sdk::Ok);
    expect_recovery(harness);
}

// A camera library that does not start leaves a panel without camera, not a
// dead host: it says there is no camera and still saves its settings.
void CameraFaultsTest::library_start_fails()
{
    PanelHarness harness;
    harness.sdk->set_status(ScriptedOp::InitLib, orv_sdk::ErrorGeneric);
    LogCapture log;
    QVERIFY(harness.make());
    QVERIFY(log.contains(QStringLiteral("GXInitLib fail")));

    harness.click("pushButton_cam_open");
    QCOMPARE(harness.info(), kNoCamera);
    QCOMPARE(harness.sdk->call_count(ScriptedOp::OpenDevice), 0);
    harness.click("pushButton_cam_save");
    QVERIFY(log.contains(QStringLiteral("write_sys_set ok\n")));
}

// A library that fails to close is reported; the host goes on.
void CameraFaultsTest::library_close_fails()
{
    PanelHarness harness;
    harness.sdk->set_status(ScriptedOp::CloseLib, orv_sdk::ErrorGeneric);
    QVERIFY(harness.make());
    harness.click("pushButton_cam_open");
    LogCapture log;
    harness.panel.reset();
    QVERIFY(log.contains(QStringLiteral("GXCloseLib fail")));
    QCOMPARE(harness.sdk->call_count(ScriptedOp::CloseLib), 1);
}

// The stream stops: the last frame stays on the display, the panel keeps
// answering, and frames show again when the stream resumes.
void CameraFaultsTest::frames_stop_mid_stream()
{
    PanelHarness harness;
    QVERIFY(harness.make());
    harness.click("pushButton_cam_open");
    LogCapture log;
    harness.sdk->deliver_async(frames(8));
    QVERIFY(harness.sdk->wait_delivered());
    QVERIFY(harness.wait_for(log, kFrameLine));
    const int shown = log.count(kFrameLine);
    QTest::qWait(200);
    QCOMPARE(log.count(kFrameLine), shown);
    QCOMPARE(harness.shown_size(), QSize(646, 482));

    harness.child<QLineEdit>("lineEdit_test_num")->setText(QStringLiteral("3"));
    harness.click("pushButton_test");
    QCOMPARE(harness.info(), QCoreApplication::applicationDirPath());

    harness.sdk->deliver_async(frames(3));
    QVERIFY(harness.sdk->wait_delivered());
    QVERIFY(harness.wait_for(log, kFrameLine, shown + 1));
}

// The camera goes away while frames arrive from its thread: everything it
// is asked fails and it lists no device. Closing, opening and triggering
// stay harmless, the panel says the camera is missing, and it works again
// when the camera is back.
void CameraFaultsTest::device_vanishes_while_acquiring()
{
    PanelHarness harness;
    QVERIFY(harness.make());
    harness.click("pushButton_cam_open");
    LogCapture log;
    harness.sdk->deliver_async(frames(40));
    QVERIFY(harness.wait_for(log, kFrameLine));

    const ScriptedOp gone[] = {ScriptedOp::UpdateDeviceList, ScriptedOp::GetAllDeviceInfo,
                               ScriptedOp::OpenDevice,       ScriptedOp::CloseDevice,
                               ScriptedOp::SendCommand,      ScriptedOp::SetEnum,
                               ScriptedOp::GetEnum,          ScriptedOp::SetFloat,
                               ScriptedOp::GetInt,           ScriptedOp::IsImplemented};
    harness.sdk->set_device_count(0);
    for (ScriptedOp op : gone)
        harness.sdk->set_status(op, orv_sdk::ErrorNotFound);

    harness.click("pushButton_software_trigger_once");
    harness.click("pushButton_cam_close");
    QVERIFY(harness.sdk->wait_delivered());
    QVERIFY(!harness.sdk->has_callback());
    QTest::qWait(50);
    harness.click("pushButton_cam_open");
    QCOMPARE(harness.info(), kNoCamera);
    QVERIFY(!harness.child<QPushButton>("pushButton_cam_open")->isChecked());

    harness.sdk->set_device_count(1);
    for (ScriptedOp op : gone)
        harness.sdk->set_status(op, orv_sdk::Ok);
    expect_recovery(harness);
}

QTEST_MAIN(CameraFaultsTest)
#include "tst_camera_faults.moc"
