// Several virtual cameras behind one library: the list, which device each
// open takes, and devices that stream and close on their own.

#include "frame_sink.h"

#include <virtual_camera/virtual_camera.h>
#include <virtual_camera/virtual_rig.h>

#include <QtTest>

#include <string>
#include <vector>

using namespace orv_sdk;
using orv_test::FrameSink;

namespace {

// The frames are small and nominally 10 ms apart, so a test that waits for two or three of them
// stays short.
VirtualCameraConfig rig_of(int devices)
{
    VirtualCameraConfig config;
    config.devices = devices;
    config.width = 64;
    config.height = 48;
    config.fps = 100.0;
    return config;
}

} // namespace

// Each test builds its own rig, so no handle or open device carries over from one test, or from
// one row of opening(), to the next.
class TestVirtualRig : public QObject
{
    Q_OBJECT

private slots:
    void lists_every_device()
    {
        VirtualRig rig(rig_of(3));
        std::uint32_t count = 0;
        // Asked before init_lib, the list call has to refuse; the same call succeeds two lines
        // further on.
        QCOMPARE(rig.update_device_list(&count, 1000), ErrorNotInitialised);
        QCOMPARE(rig.init_lib(), Ok);
        QCOMPARE(rig.update_device_list(&count, 1000), Ok);
        QCOMPARE(count, 3u);
        std::vector<DeviceInfo> infos(3);
        // The size is in bytes, not entries. Room for two of the three entries has to be refused,
        // not filled in part.
        std::size_t size = sizeof(DeviceInfo) * 2;
        QCOMPARE(rig.get_all_device_info(infos.data(), &size), ErrorInvalidParameter);
        // Set again because the refused call had a pointer to it and may have changed it.
        size = sizeof(DeviceInfo) * 3;
        QCOMPARE(rig.get_all_device_info(infos.data(), &size), Ok);
        QCOMPARE(std::string(infos[0].serial_number), std::string("ORV-VC-0001"));
        QCOMPARE(std::string(infos[2].serial_number), std::string("ORV-VC-0003"));
        // Device ids count from 0 and serial numbers from 1: entry 1 is "virtual:1", but its
        // serial ends in 0002.
        QCOMPARE(std::string(infos[1].device_id), std::string("virtual:1"));
        QCOMPARE(rig.close_lib(), Ok);
    }

    // Which device each open takes, with earlier opens as given.
    void opening_data()
    {
        QTest::addColumn<QStringList>("opens"); // "i:<index>", "s:<serial>", "u:<user id>"
        QTest::addColumn<QList<int>>("devices"); // device taken by each, -1 refused
        // An index counts from 1 and only over devices still free. The first "1" takes device 0,
        // the second finds device 1 at the head of what is left, and the third finds nothing.
        QTest::newRow("record 1 three times") << QStringList{"i:1", "i:1", "i:1"} << QList<int>{0, 1, -1};
        QTest::newRow("index 2 is the second free one") << QStringList{"i:2", "i:1"} << QList<int>{1, 0};
        QTest::newRow("by serial, then the first free") << QStringList{"s:ORV-VC-0001", "i:1"} << QList<int>{0, 1};
        QTest::newRow("serial already open") << QStringList{"s:ORV-VC-0002", "s:ORV-VC-0002"} << QList<int>{1, -1};
        QTest::newRow("unknown serial") << QStringList{"s:ORV-VC-0009"} << QList<int>{-1};
        // Both devices answer to the same user id, so the second open moves on to the next free
        // one.
        QTest::newRow("user id") << QStringList{"u:virtual", "u:virtual"} << QList<int>{0, 1};
        QTest::newRow("index 0 or a name") << QStringList{"i:0", "i:one"} << QList<int>{-1, -1};
    }
    void opening()
    {
        QFETCH(QStringList, opens);
        QFETCH(QList<int>, devices);
        VirtualRig rig(rig_of(2));
        QCOMPARE(rig.init_lib(), Ok);
        // Each device's handle, learnt by opening it alone by serial.
        std::vector<DeviceHandle> own(2, nullptr);
        // Each device is closed again at once, so both are free when the row's own opens begin.
        // The comparison below relies on a device giving the same handle each time it is opened.
        for (int i = 0; i < 2; ++i) {
            const std::string serial = "ORV-VC-000" + std::to_string(i + 1);
            const OpenParam p{serial.c_str(), OpenBySerialNumber, AccessExclusive};
            QCOMPARE(rig.open_device(&p, &own[static_cast<std::size_t>(i)]), Ok);
            QCOMPARE(rig.close_device(own[static_cast<std::size_t>(i)]), Ok);
        }
        for (int n = 0; n < opens.size(); ++n) {
            // The text after the letter and colon is kept in a named string, because OpenParam
            // holds only a pointer to its characters and they must last until open_device returns.
            const std::string content = opens[n].mid(2).toStdString();
            const QChar how = opens[n][0];
            const OpenParam p{content.c_str(),
                              how == QLatin1Char('i') ? OpenByIndex
                                  : how == QLatin1Char('s') ? OpenBySerialNumber : OpenByUserId,
                              AccessExclusive};
            DeviceHandle handle = nullptr;
            const Status status = rig.open_device(&p, &handle);
            if (devices[n] < 0) {
                QVERIFY2(status != Ok, qPrintable(opens[n]));
                continue;
            }
            QCOMPARE(status, Ok);
            QCOMPARE(handle, own[static_cast<std::size_t>(devices[n])]);
        }
        QCOMPARE(rig.close_lib(), Ok);
    }

    // One device closes; the other streams on, and the library close stops it.
    void devices_stream_and_close_on_their_own()
    {
        VirtualRig rig(rig_of(2));
        QCOMPARE(rig.init_lib(), Ok);
        // The same parameters serve both opens: once a holds the first device, index 1 means the
        // second.
        const OpenParam first{"1", OpenByIndex, AccessExclusive};
        DeviceHandle a = nullptr;
        DeviceHandle b = nullptr;
        QCOMPARE(rig.open_device(&first, &a), Ok);
        QCOMPARE(rig.open_device(&first, &b), Ok);
        QVERIFY(a != b);
        FrameSink sink_a;
        FrameSink sink_b;
        QCOMPARE(rig.register_capture_callback(a, &sink_a, &FrameSink::callback), Ok);
        QCOMPARE(rig.register_capture_callback(b, &sink_b, &FrameSink::callback), Ok);
        // Only b is changed; a must still report the reference exposure, which shows that settings
        // belong to one device.
        QCOMPARE(rig.set_float(b, FeatureExposureTime, 50.0), Ok);
        double exposure = 0;
        QCOMPARE(rig.get_float(a, FeatureExposureTime, &exposure), Ok);
        QCOMPARE(exposure, VirtualCamera::kReferenceExposureUs);
        QCOMPARE(rig.send_command(a, FeatureAcquisitionStart), Ok);
        QCOMPARE(rig.send_command(b, FeatureAcquisitionStart), Ok);
        QVERIFY(sink_a.wait_for(2));
        QVERIFY(sink_b.wait_for(2));

        // Device a is closed while it streams, without a stop command first.
        QCOMPARE(rig.close_device(a), Ok);
        QCOMPARE(rig.send_command(a, FeatureAcquisitionStop), ErrorInvalidHandle);
        const std::uint64_t a_frames = sink_a.count();
        // Waiting for three more frames from b proves that b still runs, and gives a late frame
        // from a time to show up in the count below.
        QVERIFY(sink_b.wait_for(sink_b.count() + 3));
        QCOMPARE(sink_a.count(), a_frames);

        QCOMPARE(rig.close_lib(), Ok);
        const std::uint64_t b_frames = sink_b.count();
        // 50 ms is about five frame periods at 100 fps, enough for a device still streaming to be
        // noticed.
        QTest::qWait(50);
        QCOMPARE(sink_b.count(), b_frames);
        QCOMPARE(rig.send_command(b, FeatureAcquisitionStart), ErrorInvalidHandle);
    }
};

QTEST_MAIN(TestVirtualRig)
#include "tst_virtual_rig.moc"
