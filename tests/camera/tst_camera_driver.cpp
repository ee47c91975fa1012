// CameraDH against the scripted provider: the SDK calls of every operation
// with their arguments and order, the debug lines, and the failure paths.

#include "driver_fixture.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace orv_sdk;
using orv_test::Driver;

namespace {

// The SDK calls that open() makes on one grey camera, in order. Other tests address entries by
// position: open_data() replaces entry 1 and inserts a call at 7, and device_open_fails() takes
// the first three. A call added or moved here shifts those positions too.
const QStringList kOpenGrey = {
    QStringLiteral("update_device_list(1000)"),
    QStringLiteral("get_all_device_info(672)"),
    QStringLiteral("open_device(1,3,4)"),
    QStringLiteral("is_implemented(dev,0x300003f5)"),
    QStringLiteral("get_enum(dev,0x300003f5)"),
    QStringLiteral("get_int(dev,0x100003ee)"),
    QStringLiteral("get_int(dev,0x100003ef)"),
    QStringLiteral("register_capture_callback(dev,callback)"),
};

// The calls that end a session: the stop command, then the callback is unregistered, then the
// device closed. close() and the destructor must both give this order, so that no callback is
// still registered on a device that has been closed.
const QStringList kClose = {
    QStringLiteral("send_command(dev,0x70000bba)"),
    QStringLiteral("unregister_capture_callback(dev)"),
    QStringLiteral("close_device(dev)"),
};

} // namespace

// Qt Test runs the private slots in the order declared and pairs each test with the slot of the
// same name ending in _data, running it once per row. Each test builds its own Driver, so scripted
// failures, recorded calls and log lines don't carry over from one test or row to the next.
class TestCameraDriver : public QObject
{
    Q_OBJECT

private slots:
    void construction_and_destruction();
    void library_start_fails();
    void library_close_fails();
    void library_shared_by_drivers();
    void open_data();
    void open();
    void open_takes_the_camera_at_the_address_data();
    void open_takes_the_camera_at_the_address();
    void open_finds_nothing_data();
    void open_finds_nothing();
    void device_open_fails();
    void callback_registration_fails();
    void close();
    void destructor_closes_an_open_camera();
    void start_and_stop_data();
    void start_and_stop();
    void trigger_mode_on_data();
    void trigger_mode_on();
    void trigger_mode_data();
    void trigger_mode();
    void camera_para_data();
    void camera_para();
    void exposure_time();
    void free_run_again_after_a_long_trigger_wait_data();
    void free_run_again_after_a_long_trigger_wait();
    void software_trigger_data();
    void software_trigger();
    void close_clears_acquiring();
    void grab_image_data();
    void grab_image();
    void get_image_is_empty();
    void meta_object();
    void copy_to_image_is_deep();
};

void TestCameraDriver::construction_and_destruction()
{
    Driver d;
    // Nothing is cleared between here and the end of the test, so the second comparison holds the
    // whole life of the driver: the library started once and closed once. A close that succeeds
    // adds no log line.
    QCOMPARE(d.sdk->calls(), QStringList{QStringLiteral("init_lib()")});
    QCOMPARE(d.log.lines(), QStringList{QStringLiteral("GXInitLib ok")});
    QVERIFY(!d.cam->is_open());
    d.cam.reset();
    QCOMPARE(d.sdk->calls(), (QStringList{QStringLiteral("init_lib()"), QStringLiteral("close_lib()")}));
    QCOMPARE(d.log.lines(), QStringList{QStringLiteral("GXInitLib ok")});
}

void TestCameraDriver::library_start_fails()
{
    // The failure is scripted through the constructor's function because the driver calls
    // init_lib() while it is being built; a status set on d.sdk afterwards would come too late.
    Driver d([](ScriptedSdk &sdk) { sdk.set_status(ScriptedOp::InitLib, ErrorGeneric); });
    QCOMPARE(d.log.lines(), QStringList{QStringLiteral("GXInitLib fail")});
    // The driver stays harmless: nothing reaches the SDK, nothing is found.
    QCOMPARE(d.cam->get_device_count(), 0);
    d.cam->open("192.168.0.10", 0);
    QVERIFY(!d.cam->init());
    d.cam->start();
    d.cam->stop();
    d.cam->set_trigger_mode_on(true);
    d.cam->set_trigger_mode(trig_software);
    d.cam->set_camera_para(Type_QC_Gain, 3.0);
    d.cam->set_exp_time(100.0);
    d.cam->send_software_trigger_once();
    cv::Mat frame;
    // QCOMPARE needs both sides to have the same type, hence -1L for the long result here and 0u
    // for the frame count below.
    QCOMPARE(d.cam->grab_image(frame, 1), -1L);
    d.cam->close();
    QVERIFY(!d.cam->is_open());
    QVERIFY(d.cam->get_image().empty());
    QCOMPARE(d.cam->frame_count(), 0u);
    d.cam.reset();
    // The destructor doesn't close a library that never started: the failed init_lib() is still
    // the one call recorded.
    QCOMPARE(d.sdk->calls(), QStringList{QStringLiteral("init_lib()")});
    QCOMPARE(d.log.lines(), QStringList{QStringLiteral("GXInitLib fail")});
}

void TestCameraDriver::library_close_fails()
{
    // A destructor has no result to return, so the log line is how a failed close becomes visible.
    Driver d([](ScriptedSdk &sdk) { sdk.set_status(ScriptedOp::CloseLib, ErrorGeneric); });
    d.cam.reset();
    // Reaching this line is the point: the process goes on.
    QCOMPARE(d.log.lines(), (QStringList{QStringLiteral("GXInitLib ok"), QStringLiteral("GXCloseLib fail")}));
}

// Drivers of one provider share its library: started by the first, closed
// by the last; a start that failed is tried again by the next driver.
void TestCameraDriver::library_shared_by_drivers()
{
    // Just the first init_lib() fails: d.cam is built without a library, and the second attempt,
    // made by the next driver, succeeds.
    Driver d([](ScriptedSdk &sdk) { sdk.set_status_at(ScriptedOp::InitLib, 1, ErrorGeneric); });
    QCOMPARE(d.log.lines(), QStringList{QStringLiteral("GXInitLib fail")});
    // A new driver takes the default provider when it is built, so these two share d.sdk with
    // d.cam. The default goes back to null afterwards, so that drivers built later don't pick up
    // this script.
    orv_sdk::set_default_sdk(d.sdk);
    auto second = std::make_unique<CameraDH>();
    auto third = std::make_unique<CameraDH>();
    orv_sdk::set_default_sdk(nullptr);
    // Three drivers log a start, but the SDK sees two: the first failed, the second started the
    // library, and the third found it running and logged ok without a call.
    QCOMPARE(d.log.lines(),
             (QStringList{QStringLiteral("GXInitLib fail"), QStringLiteral("GXInitLib ok"), QStringLiteral("GXInitLib ok")}));
    QCOMPARE(d.sdk->call_count(ScriptedOp::InitLib), 2);
    // d.cam never had the library, so its end must not count as a user leaving. After second goes
    // too, third still holds the library and can list devices; the close comes when third goes.
    d.cam.reset();
    second.reset();
    QCOMPARE(d.sdk->call_count(ScriptedOp::CloseLib), 0);
    QVERIFY(third->get_device_count() > 0);
    third.reset();
    QCOMPARE(d.sdk->call_count(ScriptedOp::CloseLib), 1);
}

void TestCameraDriver::open_data()
{
    QTest::addColumn<QString>("ip");
    // The mode goes to open() and is expected to change nothing: the row with mode 7 wants the
    // same calls as those with mode 0.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("devices");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("geometry_line");

    QTest::newRow("grey 1292 x 964") << "192.168.0.10" << 0 << false << 1292 << 964 << 1 << kOpenGrey
                                     << "gray,1292,964";
    QTest::newRow("grey 1280 x 1024") << "192.168.0.10" << 0 << false << 1280 << 1024 << 1 << kOpenGrey
                                      << "gray,1280,1024";
    QStringList two = kOpenGrey;
    // The size passed grows with the number of devices: 672 for one, 2 x 672 = 1344 for two. The
    // device opened is still the first.
    two[1] = QStringLiteral("get_all_device_info(1344)");
    QTest::newRow("two cameras") << "192.168.0.10" << 0 << false << 64 << 48 << 2 << two << "gray,64,48";
    QTest::newRow("empty address") << "" << 0 << false << 64 << 48 << 1 << kOpenGrey << "gray,64,48";
    // An address that can't be read is no error: the driver falls back to the first camera in the
    // list.
    QTest::newRow("wrong address and mode") << "not an address" << 7 << false << 64 << 48 << 1 << kOpenGrey
                                            << "gray,64,48";
    QStringList colour = kOpenGrey;
    // A colour camera is asked for one more integer. Index 7 puts that call after the two integers
    // read for a grey camera and before the callback is registered, so everything about the image
    // is read before frames can arrive.
    colour.insert(7, QStringLiteral("get_int(dev,0x100007d0)"));
    QTest::newRow("colour 640 x 480") << "192.168.0.10" << 0 << true << 640 << 480 << 1 << colour
                                      << "color";
}

void TestCameraDriver::open()
{
    QFETCH(QString, ip);
    QFETCH(int, mode);
    QFETCH(bool, colour);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, devices);
    QFETCH(QStringList, calls);
    QFETCH(QString, geometry_line);
    Driver d;
    // The sensor is set up before open(), since that is when the driver reads the pixel format and
    // size; the geometry line logged below comes from those reads.
    if (colour)
        d.sdk->configure_colour(width, height, ColorFilterBayerRG);
    else
        d.sdk->configure_grey(width, height);
    d.sdk->set_device_count(static_cast<std::uint32_t>(devices));
    d.sdk->clear_calls();
    d.log.clear();

    QCOMPARE(d.cam->get_device_count(), devices);
    d.cam->open(ip.toStdString(), mode);
    // get_device_count() refreshes the device list itself and open() refreshes it again, so one
    // update_device_list call stands in front of the expected list.
    QCOMPARE(d.sdk->calls(), QStringList{QStringLiteral("update_device_list(1000)")} + calls);
    // The leading "1" is the content of the open record, here the place of the first camera in the
    // list, not the number of devices: the row with two cameras logs "1" as well.
    QCOMPARE(d.log.lines(), (QStringList{QStringLiteral("1"), QStringLiteral("camera open"), geometry_line,
                                         QStringLiteral("GXRegisterCaptureCallback ok")}));
    QVERIFY(d.cam->is_open());
    // The pointer registered with the callback must be the driver itself, because a plain function
    // has no other way to reach the object it serves.
    QCOMPARE(d.sdk->user_param(), static_cast<void *>(d.cam.get()));
}

// Cameras on one line each open their own: the one listed at the saved
// address; with none listed there, the first, as a single camera always did.
void TestCameraDriver::open_takes_the_camera_at_the_address_data()
{
    QTest::addColumn<QString>("ip");
    // One entry per camera, by position: the first is S1, the second S2. The serial column then
    // shows which camera was opened, independently of the text of the open call.
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("open_call");
    QTest::addColumn<QString>("serial");

    const QStringList two{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")};
    // The fallback opens by place in the list, with "1" and 3 as first arguments. A match opens by
    // address instead, with the address and 1.
    const QString first = QStringLiteral("open_device(1,3,4)");
    QTest::newRow("the second's address") << "10.0.0.2" << two << "open_device(10.0.0.2,1,4)" << "S2";
    QTest::newRow("the first's address") << "10.0.0.1" << two << "open_device(10.0.0.1,1,4)" << "S1";
    // Octets are compared as decimal numbers, so 010 is ten and not an octal eight, and the open
    // call carries the address without the zeros.
    QTest::newRow("written with leading zeros") << "010.000.000.002" << two << "open_device(10.0.0.2,1,4)"
                                                << "S2";
    // A camera without an address keeps its place in the list: the match is the third entry and
    // must open S3, not S2.
    QTest::newRow("the third of three") << "192.168.0.50"
                                        << QStringList{"10.0.0.1", "", "192.168.0.50"}
                                        << "open_device(192.168.0.50,1,4)" << "S3";
    QTest::newRow("no camera there") << "10.0.0.9" << two << first << "S1";
    QTest::newRow("cameras without address") << "10.0.0.2" << QStringList{"", ""} << first << "S1";
    QTest::newRow("nothing saved") << "" << two << first << "S1";
    QTest::newRow("an octet past 255") << "10.0.0.258" << QStringList{"10.0.0.1", "10.0.0.25"} << first << "S1";
    QTest::newRow("three octets") << "10.0.2" << two << first << "S1";
    // The trailing space spoils the address; a parser that stopped after the last digit would
    // wrongly pick the second camera here.
    QTest::newRow("text after it") << "10.0.0.2 " << two << first << "S1";
    // Listed addresses are read as strictly as the saved one: "10.0.0.2." with its final dot
    // doesn't match 10.0.0.2.
    QTest::newRow("a listed address that is none") << "10.0.0.2" << QStringList{"10.0.0.2.", "x"} << first
                                                   << "S1";
}

void TestCameraDriver::open_takes_the_camera_at_the_address()
{
    QFETCH(QString, ip);
    QFETCH(QStringList, listed);
    QFETCH(QString, open_call);
    QFETCH(QString, serial);
    Driver d;
    d.sdk->set_device_count(static_cast<std::uint32_t>(listed.size()));
    d.sdk->set_device_addresses(listed);
    d.sdk->clear_calls();
    d.log.clear();

    d.cam->open(ip.toStdString(), 0);
    QCOMPARE(d.sdk->calls_of(ScriptedOp::OpenDevice), QStringList{open_call});
    QVERIFY(d.cam->is_open());
    // The name holds the serial of the device that was really chosen, so a right open call
    // combined with the wrong device record would show up here.
    QCOMPARE(d.cam->camera_name(), QStringLiteral("scripted (%1)").arg(serial));
    // The content of the open record is logged, as for the first camera.
    QCOMPARE(d.log.lines().value(0), open_call.section(QLatin1Char('('), 1).section(QLatin1Char(','), 0, 0));
}

void TestCameraDriver::open_finds_nothing_data()
{
    // Each row stops open() one step earlier or later. An empty list or a failed refresh ends it
    // before any device information is read, even with a camera present; failed information ends
    // it before the device is opened. Statuses are kept as int in the columns.
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("refresh_status");
    QTest::addColumn<int>("info_status");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("no camera") << 0 << int(Ok) << int(Ok)
                               << QStringList{QStringLiteral("update_device_list(1000)")};
    QTest::newRow("refresh fails") << 1 << int(ErrorTimeout) << int(Ok)
                                   << QStringList{QStringLiteral("update_device_list(1000)")};
    QTest::newRow("information fails") << 1 << int(Ok) << int(ErrorGeneric)
                                       << QStringList{QStringLiteral("update_device_list(1000)"),
                                                      QStringLiteral("get_all_device_info(672)")};
}

void TestCameraDriver::open_finds_nothing()
{
    QFETCH(int, devices);
    QFETCH(int, refresh_status);
    QFETCH(int, info_status);
    QFETCH(QStringList, calls);
    Driver d;
    d.sdk->set_device_count(static_cast<std::uint32_t>(devices));
    d.sdk->set_status(ScriptedOp::UpdateDeviceList, refresh_status);
    d.sdk->set_status(ScriptedOp::GetAllDeviceInfo, info_status);
    d.sdk->clear_calls();
    d.log.clear();
    d.cam->open("192.168.0.10", 0);
    QCOMPARE(d.sdk->calls(), calls);
    // None of these three ways to fail logs a line, unlike a device that is found but refuses to
    // open.
    QVERIFY(d.log.lines().isEmpty());
    QVERIFY(!d.cam->is_open());
}

void TestCameraDriver::device_open_fails()
{
    Driver d;
    // The camera is listed and its information read, but opening it fails, as when someone else
    // has it.
    d.sdk->set_status(ScriptedOp::OpenDevice, ErrorBusy);
    d.sdk->clear_calls();
    d.log.clear();
    d.cam->open("192.168.0.10", 0);
    // No geometry read and no registration on a device that isn't open.
    QCOMPARE(d.sdk->calls(), kOpenGrey.mid(0, 3));
    QCOMPARE(d.log.lines(), (QStringList{QStringLiteral("1"), QStringLiteral("camera open fail")}));
    QVERIFY(!d.cam->is_open());
    QVERIFY(!d.sdk->has_callback());
    d.cam.reset();
    // The library did start, so it is still closed at the end. The destructor's "close camera"
    // line belongs to a driver that is open, and this one never was.
    QCOMPARE(d.sdk->calls().last(), QStringLiteral("close_lib()"));
    QVERIFY(!d.log.contains(QStringLiteral("close camera")));
}

// A failed registration doesn't undo the open: the camera stays open and no failure is logged.
// What tells it from success is the missing "GXRegisterCaptureCallback ok" line.
void TestCameraDriver::callback_registration_fails()
{
    Driver d;
    d.sdk->set_status(ScriptedOp::RegisterCaptureCallback, ErrorGeneric);
    d.log.clear();
    d.cam->open("192.168.0.10", 0);
    QCOMPARE(d.log.lines(),
             (QStringList{QStringLiteral("1"), QStringLiteral("camera open"), QStringLiteral("gray,1292,964")}));
    QVERIFY(d.cam->is_open());
}

void TestCameraDriver::close()
{
    Driver d;
    // open_clean() leaves the camera open with the recorded calls and log lines emptied, so the
    // comparisons in this and the following tests hold just what came after the open.
    d.open_clean();
    d.cam->close();
    QCOMPARE(d.sdk->calls(), kClose);
    QVERIFY(d.log.lines().isEmpty());
    QVERIFY(!d.cam->is_open());
    QVERIFY(!d.sdk->has_callback());
    // The closed device's handle is not used again.
    d.sdk->clear_calls();
    d.cam->start();
    // start() still reaches the SDK on a closed driver; what must have changed is the handle,
    // recorded as null instead of dev.
    QCOMPARE(d.sdk->calls(), QStringList{QStringLiteral("send_command(null,0x70000bb9)")});
}

// The device has to be closed before the library that serves it. The "close camera" line comes
// from the destructor, as an explicit close() logs nothing.
void TestCameraDriver::destructor_closes_an_open_camera()
{
    Driver d;
    d.open_clean();
    d.cam.reset();
    QCOMPARE(d.sdk->calls(), kClose + QStringList{QStringLiteral("close_lib()")});
    QCOMPARE(d.log.lines(), QStringList{QStringLiteral("close camera")});
}

void TestCameraDriver::start_and_stop_data()
{
    QTest::addColumn<bool>("start");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("line");
    QTest::newRow("start ok") << true << int(Ok) << "send_command(dev,0x70000bb9)"
                              << "GX_COMMAND_ACQUISITION_START ok";
    QTest::newRow("start fails") << true << int(ErrorGeneric) << "send_command(dev,0x70000bb9)"
                                 << "GX_COMMAND_ACQUISITION_START fail";
    QTest::newRow("stop ok") << false << int(Ok) << "send_command(dev,0x70000bba)"
                             << "GX_COMMAND_ACQUISITION_STOP ok";
    QTest::newRow("stop fails") << false << int(ErrorGeneric) << "send_command(dev,0x70000bba)"
                                << "GX_COMMAND_ACQUISITION_STOP fail";
}

void TestCameraDriver::start_and_stop()
{
    QFETCH(bool, start);
    QFETCH(int, status);
    QFETCH(QString, call);
    QFETCH(QString, line);
    Driver d;
    d.open_clean();
    // This status applies to send_command for any feature, which is enough here because each row
    // sends a single kind of command.
    d.sdk->set_status(ScriptedOp::SendCommand, status);
    // Every call sends the command, whatever the state.
    for (int i = 0; i < 2; ++i)
        start ? d.cam->start() : d.cam->stop();
    // Two equal calls in a row show that start() and stop() don't skip the command when the driver
    // is already in that state, whether or not the first call succeeded.
    QCOMPARE(d.sdk->calls(), (QStringList{call, call}));
    QCOMPARE(d.log.lines(), (QStringList{line, line}));
}

void TestCameraDriver::trigger_mode_on_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("line");
    QTest::newRow("on") << true << int(Ok) << "set_enum(dev,0x30000bbd,1)" << "GX_TRIGGER_MODE_ON";
    QTest::newRow("off") << false << int(Ok) << "set_enum(dev,0x30000bbd,0)" << "GX_TRIGGER_MODE_OFF";
    // The expected text ends in a space, and lines are compared exactly. The failure line is the
    // same for on and off, so the recorded call is what tells the two apart.
    QTest::newRow("on fails") << true << int(ErrorInvalidAccess) << "set_enum(dev,0x30000bbd,1)"
                              << "set_trigger_mode fail ";
    QTest::newRow("off fails") << false << int(ErrorInvalidAccess) << "set_enum(dev,0x30000bbd,0)"
                               << "set_trigger_mode fail ";
}

void TestCameraDriver::trigger_mode_on()
{
    QFETCH(bool, on);
    QFETCH(int, status);
    QFETCH(QString, call);
    QFETCH(QString, line);
    Driver d;
    d.open_clean();
    // The failure is scripted for the trigger mode feature alone, so the test also shows that this
    // is the feature being written.
    d.sdk->set_feature_status(ScriptedOp::SetEnum, FeatureTriggerMode, status);
    d.cam->set_trigger_mode_on(on);
    QCOMPARE(d.sdk->calls(), QStringList{call});
    QCOMPARE(d.log.lines(), QStringList{line});
}

// trig_free writes the trigger mode feature, the same call as set_trigger_mode_on(false), while
// software and hardware write the source feature with 0 and 1. Choosing a source therefore doesn't
// switch trigger mode on; a caller has to do both. Success logs a line, failure logs none.
void TestCameraDriver::trigger_mode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("lines");
    const QString off = QStringLiteral("set_enum(dev,0x30000bbd,0)");
    const QString software = QStringLiteral("set_enum(dev,0x30000bc5,0)");
    const QString hardware = QStringLiteral("set_enum(dev,0x30000bc5,1)");
    QTest::newRow("free") << int(trig_free) << int(Ok) << QStringList{off} << QStringList{"trig_free ok"};
    QTest::newRow("software") << int(trig_software) << int(Ok) << QStringList{software}
                              << QStringList{"trig_software ok"};
    QTest::newRow("hardware") << int(trig_hardware) << int(Ok) << QStringList{hardware}
                              << QStringList{"trig_hardware ok"};
    QTest::newRow("free fails") << int(trig_free) << int(ErrorGeneric) << QStringList{off} << QStringList{};
    QTest::newRow("software fails") << int(trig_software) << int(ErrorGeneric) << QStringList{software}
                                    << QStringList{};
    QTest::newRow("hardware fails") << int(trig_hardware) << int(ErrorGeneric) << QStringList{hardware}
                                    << QStringList{};
    // Values outside the enumeration, reached by a cast from int, must do nothing: no SDK call and
    // no log line.
    QTest::newRow("other value") << 3 << int(Ok) << QStringList{} << QStringList{};
    QTest::newRow("negative value") << -1 << int(Ok) << QStringList{} << QStringList{};
}

void TestCameraDriver::trigger_mode()
{
    QFETCH(int, mode);
    QFETCH(int, status);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, lines);
    Driver d;
    d.open_clean();
    d.sdk->set_status(ScriptedOp::SetEnum, status);
    d.cam->set_trigger_mode(static_cast<eCamTriggerMode>(mode));
    QCOMPARE(d.sdk->calls(), calls);
    QCOMPARE(d.log.lines(), lines);
}

void TestCameraDriver::camera_para_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("lines");
    const QString source = QStringLiteral("set_enum(dev,0x30000bc5,%1)");
    // The value is ignored for free run: 5.0 is passed, and trigger mode is still written as 0.
    QTest::newRow("free run") << int(Type_QC_Freerun) << 5.0 << int(Ok)
                              << QStringList{"set_enum(dev,0x30000bbd,0)"} << QStringList{"Type_QC_Freerun ok"};
    QTest::newRow("free run fails") << int(Type_QC_Freerun) << 0.0 << int(ErrorGeneric)
                                    << QStringList{"set_enum(dev,0x30000bbd,0)"} << QStringList{};
    // The source arrives as a double and is truncated towards zero, not rounded: 1.9 gives 1, -0.5
    // gives 0 and -1.7 gives -1. The driver doesn't check that such a source exists; it leaves
    // that to the camera.
    QTest::newRow("source 1.9 -> 1") << int(Type_QC_TriggerSource) << 1.9 << int(Ok)
                                     << QStringList{source.arg(1)} << QStringList{"TRIGGER_SOURCE ok"};
    QTest::newRow("source -0.5 -> 0") << int(Type_QC_TriggerSource) << -0.5 << int(Ok)
                                      << QStringList{source.arg(0)} << QStringList{"TRIGGER_SOURCE ok"};
    QTest::newRow("source -1.7 -> -1") << int(Type_QC_TriggerSource) << -1.7 << int(Ok)
                                       << QStringList{source.arg(-1)} << QStringList{"TRIGGER_SOURCE ok"};
    // Truncation comes before the range counts: 2147483647.9 is above the largest 32-bit integer
    // but truncates to it, so it is sent. The next row is the same case at the lower end, where
    // -2147483648.5 becomes -2147483648.
    QTest::newRow("source 2147483647.9") << int(Type_QC_TriggerSource) << 2147483647.9 << int(Ok)
                                         << QStringList{source.arg(2147483647)}
                                         << QStringList{"TRIGGER_SOURCE ok"};
    QTest::newRow("source -2147483648.5") << int(Type_QC_TriggerSource) << -2147483648.5 << int(Ok)
                                          << QStringList{source.arg(-2147483647LL - 1)}
                                          << QStringList{"TRIGGER_SOURCE ok"};
    // Beyond 32 bits there is no truncated value to send.
    QTest::newRow("source 2^31") << int(Type_QC_TriggerSource) << 2147483648.0 << int(Ok) << QStringList{}
                                 << QStringList{};
    QTest::newRow("source 1e12") << int(Type_QC_TriggerSource) << 1e12 << int(Ok) << QStringList{}
                                 << QStringList{};
    // NaN compares false with both limits, so a check that merely rejects values too small or too
    // large would let it through to a conversion with undefined behaviour.
    QTest::newRow("source NaN") << int(Type_QC_TriggerSource) << std::numeric_limits<double>::quiet_NaN()
                                << int(Ok) << QStringList{} << QStringList{};
    QTest::newRow("source -inf") << int(Type_QC_TriggerSource) << -std::numeric_limits<double>::infinity()
                                 << int(Ok) << QStringList{} << QStringList{};
    QTest::newRow("source fails") << int(Type_QC_TriggerSource) << 1.0 << int(ErrorGeneric)
                                  << QStringList{source.arg(1)} << QStringList{};
    // A successful exposure change logs nothing, while a successful gain change does. With no line
    // either way, the recorded call is what shows that the exposure was sent.
    QTest::newRow("exposure") << int(Type_QC_Exposure) << 1500.25 << int(Ok)
                              << QStringList{"set_float(dev,0x20000bc1,1500.25)"} << QStringList{};
    QTest::newRow("exposure fails") << int(Type_QC_Exposure) << 10.0 << int(ErrorGeneric)
                                    << QStringList{"set_float(dev,0x20000bc1,10)"} << QStringList{};
    QTest::newRow("gain") << int(Type_QC_Gain) << 6.5 << int(Ok) << QStringList{"set_float(dev,0x20001393,6.5)"}
                          << QStringList{"GX_FLOAT_GAIN ok"};
    QTest::newRow("gain fails") << int(Type_QC_Gain) << 6.5 << int(ErrorGeneric)
                                << QStringList{"set_float(dev,0x20001393,6.5)"} << QStringList{};
    QTest::newRow("type 4") << 4 << 1.0 << int(Ok) << QStringList{} << QStringList{};
    QTest::newRow("type -1") << -1 << 1.0 << int(Ok) << QStringList{} << QStringList{};
}

void TestCameraDriver::camera_para()
{
    QFETCH(int, type);
    QFETCH(double, value);
    QFETCH(int, status);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, lines);
    Driver d;
    d.open_clean();
    // Both setters get the status because the rows differ in which one they reach: free run and
    // source use set_enum, exposure and gain use set_float.
    d.sdk->set_status(ScriptedOp::SetEnum, status);
    d.sdk->set_status(ScriptedOp::SetFloat, status);
    d.cam->set_camera_para(static_cast<QCameraControl_Type>(type), value);
    QCOMPARE(d.sdk->calls(), calls);
    QCOMPARE(d.log.lines(), lines);
}

void TestCameraDriver::exposure_time()
{
    Driver d;
    d.open_clean();
    d.cam->set_exp_time(250.5);
    // This is the same SDK call that set_camera_para() makes for Type_QC_Exposure, with the value
    // passed on unrounded.
    QCOMPARE(d.sdk->calls(), QStringList{QStringLiteral("set_float(dev,0x20000bc1,250.5)")});
    QVERIFY(d.log.lines().isEmpty());
}

void TestCameraDriver::software_trigger_data()
{
    QTest::addColumn<bool>("started");     // start() ran before, successfully
    QTest::addColumn<qint64>("source");    // trigger source the camera answers
    QTest::addColumn<int>("read_status");
    QTest::addColumn<int>("trigger_status");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("lines");
    // The three steps of a software trigger, in order: read the source, start acquisition if the
    // driver isn't already acquiring, then send the trigger if the source is 0. The rows leave out
    // one step or another.
    const QString read = QStringLiteral("get_enum(dev,0x30000bc5)");
    const QString start = QStringLiteral("send_command(dev,0x70000bb9)");
    const QString trigger = QStringLiteral("send_command(dev,0x70000bbe)");
    const QString started_line = QStringLiteral("GX_COMMAND_ACQUISITION_START ok");
    QTest::newRow("starts acquisition first") << false << qint64(0) << int(Ok) << int(Ok)
                                              << QStringList{read, start, trigger}
                                              << QStringList{started_line, "GX_COMMAND_TRIGGER_SOFTWARE once"};
    QTest::newRow("already acquiring") << true << qint64(0) << int(Ok) << int(Ok) << QStringList{read, trigger}
                                       << QStringList{"GX_COMMAND_TRIGGER_SOFTWARE once"};
    QTest::newRow("trigger fails") << true << qint64(0) << int(Ok) << int(ErrorGeneric)
                                   << QStringList{read, trigger}
                                   << QStringList{"GX_COMMAND_TRIGGER_SOFTWARE fail"};
    // With the hardware source no trigger is sent, yet acquisition is still started, so that
    // frames can come once the hardware triggers.
    QTest::newRow("hardware source") << false << qint64(1) << int(Ok) << int(Ok) << QStringList{read, start}
                                     << QStringList{started_line};
    QTest::newRow("hardware source, acquiring") << true << qint64(1) << int(Ok) << int(Ok)
                                                << QStringList{read} << QStringList{};
    // The source is read first, and without it nothing follows: acquisition isn't started even
    // though the driver was idle.
    QTest::newRow("source unreadable") << false << qint64(0) << int(ErrorGeneric) << int(Ok)
                                       << QStringList{read} << QStringList{};
}

void TestCameraDriver::software_trigger()
{
    QFETCH(bool, started);
    QFETCH(qint64, source);
    QFETCH(int, read_status);
    QFETCH(int, trigger_status);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, lines);
    Driver d;
    d.open_clean();
    // Acquisition is started through the driver and not by script, because what decides later is
    // the driver's own note that it is acquiring. The calls and lines of this start are then
    // cleared away.
    if (started)
        d.cam->start();
    d.sdk->clear_calls();
    d.log.clear();
    d.sdk->set_enum_value(FeatureTriggerSource, source);
    d.sdk->set_feature_status(ScriptedOp::GetEnum, FeatureTriggerSource, read_status);
    // Just the trigger command may fail. Setting the status for send_command as a whole would make
    // the start command fail as well, since both go through the same SDK call.
    d.sdk->set_feature_status(ScriptedOp::SendCommand, FeatureTriggerSoftware, trigger_status);
    d.cam->send_software_trigger_once();
    QCOMPARE(d.sdk->calls(), calls);
    QCOMPARE(d.log.lines(), lines);
}

void TestCameraDriver::close_clears_acquiring()
{
    Driver d;
    d.open_clean();
    d.cam->start();
    d.cam->close();
    // The reopened driver is a fresh session on the same object, so a note of acquiring left over
    // from the first session would show as a missing start command below.
    d.cam->open("192.168.0.10", 0);
    d.sdk->clear_calls();
    d.cam->send_software_trigger_once();
    // A closed camera is not acquiring: the trigger starts it again.
    QCOMPARE(d.sdk->calls(), (QStringList{QStringLiteral("get_enum(dev,0x30000bc5)"),
                                          QStringLiteral("send_command(dev,0x70000bb9)"),
                                          QStringLiteral("send_command(dev,0x70000bbe)")}));
}

void TestCameraDriver::grab_image_data()
{
    QTest::addColumn<qint64>("source");
    QTest::addColumn<int>("read_status");
    QTest::addColumn<int>("trigger_status");
    // The result tells whether the source could be read, not whether a picture was taken: a failed
    // trigger still gives 0 and shows just in the missing "once" line. An unreadable source gives
    // -1 and starts nothing.
    QTest::addColumn<long>("result");
    QTest::addColumn<QStringList>("lines");
    const QString started = QStringLiteral("GX_COMMAND_ACQUISITION_START ok");
    QTest::newRow("software") << qint64(0) << int(Ok) << int(Ok) << 0L << QStringList{started, "once-----------"};
    QTest::newRow("trigger fails") << qint64(0) << int(Ok) << int(ErrorGeneric) << 0L << QStringList{started};
    QTest::newRow("hardware") << qint64(1) << int(Ok) << int(Ok) << 0L << QStringList{started};
    QTest::newRow("source unreadable") << qint64(0) << int(ErrorGeneric) << int(Ok) << -1L << QStringList{};
}

void TestCameraDriver::grab_image()
{
    QFETCH(qint64, source);
    QFETCH(int, read_status);
    QFETCH(int, trigger_status);
    QFETCH(long, result);
    QFETCH(QStringList, lines);
    Driver d;
    d.open_clean();
    d.sdk->set_enum_value(FeatureTriggerSource, source);
    d.sdk->set_feature_status(ScriptedOp::GetEnum, FeatureTriggerSource, read_status);
    d.sdk->set_feature_status(ScriptedOp::SendCommand, FeatureTriggerSoftware, trigger_status);
    // The frame is filled with 9 beforehand so that a write can be noticed. Comparing it with 9
    // yields a mask that is nonzero where a pixel differs, and the count of such pixels must be 0.
    cv::Mat frame(4, 4, CV_8UC1, cv::Scalar(9));
    QCOMPARE(d.cam->grab_image(frame, 3), result);
    QCOMPARE(d.log.lines(), lines);
    QCOMPARE(cv::countNonZero(frame != 9), 0); // not written
}

void TestCameraDriver::get_image_is_empty()
{
    Driver d;
    // The first round looks at a driver that was never opened, the second at one opened at the end
    // of the first. An open camera without a frame must give the same empty image.
    for (int round = 0; round < 2; ++round) {
        const cv::Mat m = d.cam->get_image();
        QVERIFY(m.empty());
        QCOMPARE(m.rows, 0);
        QCOMPARE(m.cols, 0);
        QCOMPARE(m.type(), CV_8UC1);
        d.cam->open("192.168.0.10", 0);
    }
}

void TestCameraDriver::meta_object()
{
    Driver d;
    const QMetaObject *meta = d.cam->metaObject();
    QCOMPARE(QByteArray(meta->className()), QByteArray("CameraDH"));
    // methodOffset() skips what QObject brings, leaving the methods the class adds itself. Exactly
    // two are expected, so a new signal, slot or invokable method on CameraDH fails here.
    QCOMPARE(meta->methodCount() - meta->methodOffset(), 2);
    // moc lists signals before slots, so the signal sits at the offset and the slot one after it.
    // copy_to_image_is_deep() relies on the same position.
    const QMetaMethod signal = meta->method(meta->methodOffset());
    QCOMPARE(signal.methodSignature(), QByteArray("sig_image(cv::Mat*)"));
    QCOMPARE(signal.methodType(), QMetaMethod::Signal);
    QCOMPARE(signal.access(), QMetaMethod::Public);
    const QMetaMethod slot = meta->method(meta->methodOffset() + 1);
    QCOMPARE(slot.methodSignature(), QByteArray("copy_to_image(cv::Mat&,cv::Mat&)"));
    QCOMPARE(slot.methodType(), QMetaMethod::Slot);
    QCOMPARE(slot.access(), QMetaMethod::Private);
    // qt_metacast() answers with the object for its own class name and its bases, and with null
    // for any other name.
    QVERIFY(d.cam->qt_metacast("CameraDH") == d.cam.get());
    QVERIFY(d.cam->qt_metacast("QObject") == static_cast<QObject *>(d.cam.get()));
    QVERIFY(!d.cam->qt_metacast("Q_OrvCtrl"));
    // Without a parent no other QObject deletes the driver, so the owner holding it in a smart
    // pointer must be the one to do so.
    QVERIFY(!d.cam->parent());
}

void TestCameraDriver::copy_to_image_is_deep()
{
    Driver d;
    cv::Mat src(3, 5, CV_8UC3, cv::Scalar(1, 2, 3));
    // The target starts with another size and type, so the slot has to reallocate it rather than
    // write into what is there.
    cv::Mat dst(1, 1, CV_8UC1);
    const QMetaMethod slot = d.cam->metaObject()->method(d.cam->metaObject()->methodOffset() + 1);
    // The slot is private and is therefore reached through the meta-object. A direct connection
    // runs it before invoke() returns, so the references to src and dst are still valid and the
    // result can be checked at once.
    QVERIFY(slot.invoke(d.cam.get(), Qt::DirectConnection, Q_ARG(cv::Mat &, src), Q_ARG(cv::Mat &, dst)));
    QCOMPARE(dst.size(), src.size());
    QCOMPARE(dst.type(), CV_8UC3);
    // Equal content alone would also be true of two headers sharing one buffer; different data
    // pointers rule that out. The maximum norm of 0 then means that no channel of any pixel
    // differs.
    QVERIFY(dst.data != src.data);
    QCOMPARE(cv::norm(src, dst, cv::NORM_INF), 0.0);
}

// A camera may wait for triggers as long as it must; back in free run its
// silence counts from the switch, not from the last frame triggered.
void TestCameraDriver::free_run_again_after_a_long_trigger_wait_data()
{
    // Picks one of the three ways back to free run. Each must restart the count of silence, so a
    // fourth way added to the driver needs a row here.
    QTest::addColumn<int>("by");
    QTest::newRow("trigger mode off") << 0;
    QTest::newRow("free-run source") << 1;
    QTest::newRow("free-run parameter") << 2;
}

void TestCameraDriver::free_run_again_after_a_long_trigger_wait()
{
    QFETCH(int, by);
    Driver d;
    d.sdk->configure_grey(64, 48);
    d.cam->open("", 0);
    d.cam->start();
    // The spy is connected before the first frame, so a loss reported too early, during the
    // trigger wait, would be counted as well.
    QSignalSpy lost(d.cam->loss_notice(), &CameraLossNotice::sig_camera_lost);
    const ScriptedFrame frame = ScriptedFrame::filled(64, 48, 7);
    for (int i = 0; i < 5; ++i)
        QVERIFY(d.sdk->deliver_now(frame));
    // The last frame before the wait is a triggered one. Its age is what the driver must not use
    // once it is back in free run.
    d.cam->set_trigger_mode_on(true);
    d.cam->send_software_trigger_once();
    QVERIFY(d.sdk->deliver_now(frame));
    // Three times free run's shortest limit, with the watch looking.
    QTest::qWait(1500);
    QVERIFY(d.cam->is_open());

    if (by == 0)
        d.cam->set_trigger_mode_on(false);
    else if (by == 1)
        d.cam->set_trigger_mode(trig_free);
    else
        d.cam->set_camera_para(Type_QC_Freerun, 0.0);
    QVERIFY(!d.cam->trigger_mode_on());
    // The limit is at least 500 ms, so the 300 ms that follow are within it when counted from the
    // switch. Counted from the last frame, the silence would be over 1500 + 300 = 1800 ms, and the
    // camera could be declared lost straight away.
    QVERIFY(d.cam->frame_silence_limit_ms() >= 500);
    QTest::qWait(300);
    QVERIFY(d.cam->is_open());
    QCOMPARE(lost.count(), 0);
    // Still silent in free run: lost, once the limit has passed.
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 20000);
    // The second argument of the signal is the reason as text. Checking its start makes sure the
    // loss came from silence and not from some other cause, and leaves the measured time open.
    QVERIFY(lost.at(0).at(1).toString().startsWith(QStringLiteral("no frame for")));
    QVERIFY(!d.cam->is_open());
}

// Runs the tests with a QCoreApplication, so no display is needed, while timers and queued signals
// still work. The moc output is included after the class because Q_OBJECT is used in a source file
// and the generated code needs the full class definition.
QTEST_GUILESS_MAIN(TestCameraDriver)

#include "tst_camera_driver.moc"
