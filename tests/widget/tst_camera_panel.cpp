// The camera tab against the scripted provider: the opening order, feedback
// when no camera opens, exposure, trigger, close, and saving the settings.

#include "log_capture.h"
#include "panel_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using orv_sdk::ScriptedOp;

namespace {

// Looks the widget up by object name and type among all descendants of `w`. The result is nullptr
// when either does not match, and the tests use it at once without a check, so the names written
// here have to stay equal to the panel's own.
template <class T>
T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

// Index of each expected call in `calls`, in order; -1 where one is missing
// or out of order.
int index_in_order(const QStringList &calls, const QStringList &expected)
{
    // Starting at -1 makes the first search begin at index 0, and each later one begins just after
    // the previous match. A call expected twice must therefore have been made twice: for calls A,
    // B, A and expected A, A the matches are 0 and 2, while for calls A, B the second search gives
    // -1.
    int at = -1;
    for (const QString &call : expected) {
        at = calls.indexOf(call, at + 1);
        if (at < 0)
            return -1;
    }
    // The index of the last match. Other calls may lie between the expected ones, so this checks
    // order and not adjacency. An empty `expected` also gives -1.
    return at;
}

// These texts are compared whole with the calls the provider records, so the spelling, the
// hexadecimal ids and the missing spaces all count. kFreerunOff and kTriggerOn name the same
// feature and differ only in the value.
const QString kFreerunOff = QStringLiteral("set_enum(dev,0x30000bbd,0)");
const QString kTriggerOn = QStringLiteral("set_enum(dev,0x30000bbd,1)");
const QString kSourceSoftware = QStringLiteral("set_enum(dev,0x30000bc5,0)");
const QString kStart = QStringLiteral("send_command(dev,0x70000bb9)");
const QString kSoftwareTrigger = QStringLiteral("send_command(dev,0x70000bbe)");
const QString kExposureRead = QStringLiteral("get_float(dev,0x20000bc1)");

} // namespace

// init() makes a new rig before each test, and before each row of a data-driven one, but no panel
// yet. The test first scripts the provider where it needs to, then calls start_panel(), and after
// that works the widgets with click() and reads the result from the provider's calls, the info
// label and the saved file.
class TestCameraPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> rig;
    // Borrowed from the rig's panel and never deleted here; it is valid from start_panel() until
    // the panel goes.
    QWidget *w = nullptr;

    // Writes the settings file before making the panel, so that the panel starts on these
    // settings. What a test scripted on rig->sdk beforehand is already in force while the panel is
    // made.
    void start_panel(const panel::CameraFile &file = panel::CameraFile())
    {
        panel::write_camera_file(file);
        w = rig->make() ? rig->panel.get() : nullptr;
        QVERIFY(w);
        // Drops the calls made while the panel was being built, so that the first recorded call in
        // a test belongs to the test's own first click.
        rig->sdk->clear_calls();
    }
    // Sends a real press and release, so a checkable button flips its own state before the panel's
    // handler runs. That is what lets the tests see whether the panel puts the open button back to
    // match the camera.
    void click(const char *name) { QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton); }
    QPushButton *open_button() const { return child<QPushButton>(w, "pushButton_cam_open"); }

private slots:
    void init() { rig = std::make_unique<panel::PanelHarness>(); }
    // QtTest runs this after a failed test too. `w` is cleared first because the panel it points
    // to goes with the rig.
    void cleanup()
    {
        w = nullptr;
        rig.reset();
    }

    // With the trigger on, cam_mode 1 is expected to give source value 0, which is
    // kSourceSoftware; the hardware row further down pairs mode 2 with value 1.
    void opening_order()
    {
        panel::CameraFile file;
        file.triger_mode_on = 1;
        file.cam_mode = 1;
        start_panel(file);
        click("pushButton_cam_open");
        QVERIFY(open_button()->isChecked());
        const QStringList calls = rig->sdk->calls();
        // value() gives an empty string when nothing was called, so the comparison fails with a
        // message instead of reading past the end of the list.
        QCOMPARE(calls.value(0), QStringLiteral("update_device_list(1000)"));
        QVERIFY2(index_in_order(calls, {QStringLiteral("update_device_list(1000)"),
                                        QStringLiteral("open_device(1,3,4)"), kFreerunOff, kTriggerOn,
                                        kSourceSoftware, kStart})
                     >= 0,
                 qPrintable(calls.join(QLatin1Char('\n'))));
        // Then the exposure is read back for the info line.
        QCOMPARE(calls.mid(calls.size() - 2), QStringList({kStart, kExposureRead}));
        QVERIFY(rig->sdk->has_callback());
        // Clicking the down button leaves it down and the camera as it is.
        rig->sdk->clear_calls();
        click("pushButton_cam_open");
        QVERIFY(open_button()->isChecked());
        QVERIFY(rig->sdk->calls().isEmpty());
    }

    // Clicks on the open (o) and close (c) buttons. Afterwards the button is
    // down exactly while the driver holds the camera, which the set button
    // shows, and the info line says the same.
    void open_button_follows_the_camera_data()
    {
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<bool>("first_open_fails");
        QTest::addColumn<bool>("open");
        // Counts attempts to open the device, failed ones included.
        QTest::addColumn<int>("device_opens");
        QTest::addColumn<QString>("info");
        const QString opened = QString::fromUtf8("保存曝光值100us");
        const QString closed = QString::fromUtf8("相机已关闭");
        QTest::newRow("open") << "o" << false << true << 1 << opened;
        // The second click un-presses the button while the camera is open; it must come back down
        // without another device open, hence still 1.
        QTest::newRow("open, un-press") << "oo" << false << true << 1 << opened;
        QTest::newRow("open, un-press, open") << "ooo" << false << true << 1 << opened;
        QTest::newRow("open, close") << "oc" << false << false << 1 << closed;
        QTest::newRow("open, close, open") << "oco" << false << true << 2 << opened;
        QTest::newRow("open, un-press, close, open") << "ooco" << false << true << 2 << opened;
        const QString not_open = QString::fromUtf8("相机未打开");
        // The second close finds nothing to close, so the info line moves on from "closed" to "not
        // open".
        QTest::newRow("open, close, close") << "occ" << false << false << 1 << not_open;
        QTest::newRow("close only") << "c" << false << false << 0 << not_open;
        QTest::newRow("failed open") << "o" << true << false << 1 << QString::fromUtf8("相机打开失败");
        QTest::newRow("failed open, close") << "oc" << true << false << 1 << not_open;
        // After a failed open the button is up again, so the next click is a new attempt: two
        // device opens, of which the second succeeds.
        QTest::newRow("failed open, open") << "oo" << true << true << 2 << opened;
    }
    void open_button_follows_the_camera()
    {
        QFETCH(QString, clicks);
        QFETCH(bool, first_open_fails);
        QFETCH(bool, open);
        QFETCH(int, device_opens);
        QFETCH(QString, info);
        start_panel();
        // Fails the first open alone, which lets the "failed open, open" row succeed on its second
        // click. set_status(), used in open_fails(), is not tied to one call.
        if (first_open_fails)
            rig->sdk->set_status_at(ScriptedOp::OpenDevice, 1, orv_sdk::ErrorGeneric);
        for (const QChar c : clicks)
            click(c == QLatin1Char('o') ? "pushButton_cam_open" : "pushButton_cam_close");
        QCOMPARE(open_button()->isChecked(), open);
        QCOMPARE(rig->sdk->has_callback(), open);
        QCOMPARE(rig->sdk->call_count(ScriptedOp::OpenDevice), device_opens);
        QCOMPARE(child<QLabel>(w, "label_test_info")->text(), info);
        // Probes whether the panel itself believes the camera is open. 11 is the lowest exposure
        // the panel accepts, so the text cannot be the reason for a missing call: one SetFloat
        // when open, none when closed.
        rig->sdk->clear_calls();
        child<QLineEdit>(w, "lineEdit_cam_exp")->setText(QStringLiteral("11"));
        click("pushButton_cam_set");
        QCOMPARE(rig->sdk->call_count(ScriptedOp::SetFloat), open ? 1 : 0);
    }

    void trigger_settings_reach_the_camera_data()
    {
        QTest::addColumn<int>("trigger_on");
        QTest::addColumn<int>("mode");
        // The set_enum and send_command calls that must follow the first kFreerunOff, complete and
        // in order.
        QTest::addColumn<QStringList>("after_freerun");
        // kFreerunOff is expected twice in a row: switching the trigger off sends the same feature
        // and value as the step before it, so the two calls have the same text.
        QTest::newRow("off, free") << 0 << 0 << QStringList{kFreerunOff, kFreerunOff, kStart};
        QTest::newRow("on, hardware") << 1 << 2
                                      << QStringList{kTriggerOn, QStringLiteral("set_enum(dev,0x30000bc5,1)"), kStart};
        // A mode beyond the combo box still goes to the driver, which ignores it.
        QTest::newRow("on, mode 5") << 1 << 5 << QStringList{kTriggerOn, kStart};
    }
    void trigger_settings_reach_the_camera()
    {
        QFETCH(int, trigger_on);
        QFETCH(int, mode);
        QFETCH(QStringList, after_freerun);
        panel::CameraFile file;
        file.triger_mode_on = trigger_on;
        file.cam_mode = mode;
        start_panel(file);
        click("pushButton_cam_open");
        const QStringList calls = rig->sdk->calls();
        const int freerun = calls.indexOf(kFreerunOff);
        QVERIFY(freerun >= 0);
        // Cuts off what came before the first kFreerunOff, such as the list refresh and the device
        // open, which opening_order() checks.
        QStringList tail = calls.mid(freerun);
        // Keeps only the set_enum and send_command calls, so the exposure read-back at the end
        // does not count. The comparison is then of whole lists: for "off, free" exactly
        // kFreerunOff, kFreerunOff, kStart, and one extra set_enum would fail it.
        tail.erase(std::remove_if(tail.begin(), tail.end(),
                                  [](const QString &c) { return !c.startsWith(QLatin1String("set_enum"))
                                                                && !c.startsWith(QLatin1String("send_command")); }),
                   tail.end());
        QStringList expected{kFreerunOff};
        expected << after_freerun;
        QCOMPARE(tail, expected);
    }

    void typed_address_is_not_used_until_saved()
    {
        panel::CameraFile file;
        file.ip_str = "10.0.0.7";
        start_panel(file);
        // Set up before the address is typed, so that it covers both the edit and the open.
        LogCapture log;
        child<QLineEdit>(w, "lineEdit_cam_ip")->setText(QStringLiteral("10.9.9.9"));
        click("pushButton_cam_open");
        QVERIFY(rig->sdk->call_count(ScriptedOp::OpenDevice) == 1);
        QVERIFY(!log.contains(QStringLiteral("10.9.9.9")));
        // Still the loaded address in the file and in what the next save keeps.
        cv::FileStorage fs(panel::SettingDir::file(QStringLiteral("sys_setting.xml")).toStdString(),
                           cv::FileStorage::READ);
        QCOMPARE(static_cast<std::string>(fs["ip_str"]), std::string("10.0.0.7"));
    }

    // Each 打开 refreshes the device list once, a second on a network:
    // that one refresh finds the camera at the saved address, or finds none.
    void one_list_refresh_per_open_data()
    {
        // The addresses the provider reports; the length of the list is also the number of cameras
        // it claims to have.
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("saved_ip");
        // Carried as an int in the table and cast back to orv_sdk::Status when the test scripts
        // it.
        QTest::addColumn<int>("refresh_status");
        QTest::addColumn<QString>("open_call"); // empty: no camera found

        const QStringList two{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")};
        QTest::newRow("one camera") << QStringList{QString()} << "192.168.0.50" << int(orv_sdk::Ok)
                                    << "open_device(1,3,4)";
        // A match is opened by its address. The next row has no match among the same two cameras
        // and falls back to the call used for a single camera.
        QTest::newRow("the second at the saved address") << two << "10.0.0.2" << int(orv_sdk::Ok)
                                                         << "open_device(10.0.0.2,1,4)";
        QTest::newRow("none at the saved address") << two << "10.0.0.9" << int(orv_sdk::Ok)
                                                   << "open_device(1,3,4)";
        QTest::newRow("no camera") << QStringList() << "10.0.0.2" << int(orv_sdk::Ok) << QString();
        // The saved address is in the list, but a failed refresh must end the attempt before any
        // device open, with the same message as an empty list.
        QTest::newRow("the refresh fails") << two << "10.0.0.2" << int(orv_sdk::ErrorTimeout) << QString();
    }
    void one_list_refresh_per_open()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, saved_ip);
        QFETCH(int, refresh_status);
        QFETCH(QString, open_call);
        rig->sdk->set_device_count(static_cast<std::uint32_t>(listed.size()));
        rig->sdk->set_device_addresses(listed);
        rig->sdk->set_status(ScriptedOp::UpdateDeviceList, static_cast<orv_sdk::Status>(refresh_status));
        panel::CameraFile file;
        file.ip_str = saved_ip.toStdString();
        start_panel(file);

        // Two rounds, so that the refresh count has to be 1 and then 2: a second refresh within
        // one open, or one made by the close button, would show.
        for (int open = 1; open <= 2; ++open) {
            click("pushButton_cam_open");
            QCOMPARE(rig->sdk->call_count(ScriptedOp::UpdateDeviceList), open);
            QCOMPARE(open_button()->isChecked(), !open_call.isEmpty());
            if (open_call.isEmpty()) {
                QCOMPARE(child<QLabel>(w, "label_test_info")->text(), QString::fromUtf8("未找到相机"));
                QCOMPARE(rig->sdk->call_count(ScriptedOp::OpenDevice), 0);
            } else {
                // calls_of() keeps the opens of both rounds, so round 1 reads entry 0 and round 2
                // entry 1.
                QCOMPARE(rig->sdk->calls_of(ScriptedOp::OpenDevice).value(open - 1), open_call);
                QVERIFY(rig->sdk->has_callback());
            }
            // Needed in both cases. With a camera open, the next click on open would do nothing;
            // with none found, this click replaces the "not found" text, so the second round's
            // text must come from its own open.
            click("pushButton_cam_close");
        }
    }

    void no_camera_found()
    {
        rig->sdk->set_device_count(0);
        start_panel();
        LogCapture log;
        click("pushButton_cam_open");
        QVERIFY(!open_button()->isChecked());
        QCOMPARE(child<QLabel>(w, "label_test_info")->text(), QString::fromUtf8("未找到相机"));
        QCOMPARE(rig->sdk->call_count(ScriptedOp::OpenDevice), 0);
        QCOMPARE(log.count(QStringLiteral("no camera found")), 1);
        // The failure is told in the info line and the log; no dialog may be left waiting for an
        // answer.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void open_fails()
    {
        rig->sdk->set_status(ScriptedOp::OpenDevice, orv_sdk::ErrorGeneric);
        start_panel();
        click("pushButton_cam_open");
        QVERIFY(!open_button()->isChecked());
        QCOMPARE(child<QLabel>(w, "label_test_info")->text(), QString::fromUtf8("相机打开失败"));
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Texts the validator would not let an operator type arrive through
    // setText, as from a file; the set button names the field instead of
    // doing nothing.
    void exposure_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("camera_refuses");
        // The SetFloat calls followed by the software triggers, as the test joins them.
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("info");
        const QString invalid = QString::fromUtf8("曝光时间无效（11–10000000）");
        // 10 and 11 sit on either side of the lower limit: the first must not reach the camera,
        // the second must.
        QTest::newRow("10") << "10" << true << false << QStringList() << invalid;
        // An accepted exposure is followed by one software trigger. The info line gives the
        // camera's value beside the saved one, because setting the exposure does not save it: 11
        // against 100.
        QTest::newRow("11") << "11" << true << false
                            << QStringList{QStringLiteral("set_float(dev,0x20000bc1,11)"), kSoftwareTrigger}
                            << QString::fromUtf8("相机曝光11us，保存值100us");
        QTest::newRow("abc") << "abc" << true << false << QStringList() << invalid;
        QTest::newRow("empty") << "" << true << false << QStringList() << invalid;
        QTest::newRow("11, camera closed") << "11" << false << false << QStringList()
                                           << QString::fromUtf8("相机未打开");
        // A refused exposure must not be followed by a trigger.
        QTest::newRow("refused by the camera") << "11" << true << true
                                               << QStringList{QStringLiteral("set_float(dev,0x20000bc1,11)")}
                                               << QString::fromUtf8("相机不接受曝光时间11us");
    }
    void exposure()
    {
        QFETCH(QString, text);
        QFETCH(bool, open);
        QFETCH(bool, camera_refuses);
        QFETCH(QStringList, expected);
        QFETCH(QString, info);
        start_panel();
        if (open)
            click("pushButton_cam_open");
        rig->sdk->clear_calls();
        // Refuses the exposure feature alone, and only after the panel has opened the camera.
        if (camera_refuses)
            rig->sdk->set_feature_status(ScriptedOp::SetFloat, orv_sdk::FeatureExposureTime,
                                            orv_sdk::ErrorInvalidParameter);
        child<QLineEdit>(w, "lineEdit_cam_exp")->setText(text);
        click("pushButton_cam_set");
        // Two filtered lists put end to end, so this shows which calls were made and how many, not
        // which kind came first. Other commands are left out by the filter.
        QStringList calls = rig->sdk->calls_of(ScriptedOp::SetFloat);
        calls << rig->sdk->calls_of(ScriptedOp::SendCommand).filter(kSoftwareTrigger);
        QCOMPARE(calls, expected);
        QCOMPARE(child<QLabel>(w, "label_test_info")->text(), info);
    }

    void software_trigger_and_close()
    {
        start_panel();
        click("pushButton_cam_open");
        rig->sdk->clear_calls();
        click("pushButton_software_trigger_once");
        QCOMPARE(rig->sdk->calls_of(ScriptedOp::SendCommand).filter(kSoftwareTrigger).size(), 1);
        click("pushButton_cam_close");
        QVERIFY(!open_button()->isChecked());
        QCOMPARE(rig->sdk->call_count(ScriptedOp::CloseDevice), 1);
        QVERIFY(!rig->sdk->has_callback());
    }

    // Each camera button says something when the camera is closed.
    void closed_camera_buttons_say_so_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("关闭") << "pushButton_cam_close";
        QTest::newRow("软触发") << "pushButton_software_trigger_once";
        QTest::newRow("设置") << "pushButton_cam_set";
    }
    void closed_camera_buttons_say_so()
    {
        QFETCH(QString, button);
        start_panel();
        // The temporary behind qPrintable() lives until the end of this statement, which covers
        // the whole click.
        click(qPrintable(button));
        QVERIFY(!open_button()->isChecked());
        QVERIFY(!rig->sdk->has_callback());
        QCOMPARE(child<QLabel>(w, "label_test_info")->text(), QString::fromUtf8("相机未打开"));
    }

    // An index of 5 is past the end of both combo boxes, which then show no entry. Saving writes
    // the current index, so the 5 in the file becomes -1, whereas opening the camera still uses
    // the loaded mode, as the "on, mode 5" row shows.
    void out_of_range_combos_save_minus_one()
    {
        panel::CameraFile file;
        file.cam_mode = 5;
        file.filter_type = 5;
        start_panel(file);
        QCOMPARE(child<QComboBox>(w, "comboBox_cam_trigger_mode")->currentIndex(), -1);
        QCOMPARE(child<QComboBox>(w, "comboBox_cam_filter")->currentIndex(), -1);
        click("pushButton_cam_save");
        cv::FileStorage fs(panel::SettingDir::file(QStringLiteral("sys_setting.xml")).toStdString(),
                           cv::FileStorage::READ);
        QCOMPARE(static_cast<int>(fs["cam_mode"]), -1);
        QCOMPARE(static_cast<int>(fs["filter_type"]), -1);
    }

    void save_writes_the_twelve_keys()
    {
        panel::CameraFile file;
        // The four sizes are not touched through any widget below, so finding them in the saved
        // file shows that a save carries loaded values over.
        file.cam_w = 1000;
        file.cam_h = 800;
        file.cam_show_w = 500;
        file.cam_show_h = 400;
        start_panel(file);
        // From here on the widgets are changed without the set button or an open camera; the save
        // takes what they show.
        child<QCheckBox>(w, "checkBox_cam_2_gray")->setChecked(false);
        child<QComboBox>(w, "comboBox_cam_filter")->setCurrentIndex(2);
        child<QLineEdit>(w, "lineEdit_cam_filter_para")->setText(QStringLiteral("9"));
        child<QCheckBox>(w, "checkBox_cam_trigger_on")->setChecked(true);
        child<QLineEdit>(w, "lineEdit_cam_exp")->setText(QStringLiteral("250"));
        child<QComboBox>(w, "comboBox_cam_trigger_mode")->setCurrentIndex(0);
        child<QLineEdit>(w, "lineEdit_cam_ip")->setText(QStringLiteral("172.16.0.9"));
        LogCapture log;
        click("pushButton_cam_save");
        QVERIFY(log.contains(QStringLiteral("write_sys_set ok\n")));
        QCOMPARE(child<QLabel>(w, "label_test_info")->text(), QString::fromUtf8("相机设置已保存"));
        cv::FileStorage fs(panel::SettingDir::file(QStringLiteral("sys_setting.xml")).toStdString(),
                           cv::FileStorage::READ);
        QStringList keys;
        for (const cv::FileNode &node : fs.root())
            keys << QString::fromStdString(node.name());
        // Compares names and order together, so a key added, dropped or moved in the file fails
        // here. reconnect_ms is checked by name only.
        QCOMPARE(keys, QStringList({"ip_str", "cam_w", "cam_h", "cam_show_w", "cam_show_h", "triger_mode_on",
                                    "cam_mode", "exp_time", "filter_type", "filter_para", "gray", "reconnect_ms"}));
        QCOMPARE(static_cast<std::string>(fs["ip_str"]), std::string("172.16.0.9"));
        QCOMPARE(static_cast<int>(fs["cam_w"]), 1000);
        QCOMPARE(static_cast<int>(fs["cam_h"]), 800);
        QCOMPARE(static_cast<int>(fs["cam_show_w"]), 500);
        QCOMPARE(static_cast<int>(fs["cam_show_h"]), 400);
        QCOMPARE(static_cast<int>(fs["triger_mode_on"]), 1);
        // The combo box index is stored as it is, so 0 is saved even with the trigger switched on.
        QCOMPARE(static_cast<int>(fs["cam_mode"]), 0);
        QCOMPARE(static_cast<int>(fs["exp_time"]), 250);
        QCOMPARE(static_cast<int>(fs["filter_type"]), 2);
        QCOMPARE(static_cast<int>(fs["filter_para"]), 9);
        QCOMPARE(static_cast<int>(fs["gray"]), 0);
    }

    void save_without_setting_directory()
    {
        start_panel();
        // Removed only after the panel has loaded its settings, so that the save alone meets the
        // missing directory.
        QDir(panel::setting_dir()).removeRecursively();
        LogCapture log;
        click("pushButton_cam_save");
        QVERIFY(log.contains(QStringLiteral("write_sys_set open error\n")));
        QCOMPARE(child<QLabel>(w, "label_test_info")->text(), QString::fromUtf8("相机设置保存失败"));
        // A failed save must not create the directory again.
        QVERIFY(!QFileInfo::exists(panel::setting_dir()));
    }

    void destruction_closes_the_camera()
    {
        start_panel();
        click("pushButton_cam_open");
        // From here the recorded calls come from the destructor alone.
        rig->sdk->clear_calls();
        // Destroys the panel but keeps the rig, whose provider is still needed for the checks
        // below.
        rig->panel.reset();
        w = nullptr;
        QVERIFY(!rig->sdk->has_callback());
        // Closing the device more than once is accepted here; the library must be closed exactly
        // once.
        QVERIFY(rig->sdk->call_count(ScriptedOp::CloseDevice) >= 1);
        QCOMPARE(rig->sdk->call_count(ScriptedOp::CloseLib), 1);
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would be missing at link time.
QTEST_MAIN(TestCameraPanel)
#include "tst_camera_panel.moc"
