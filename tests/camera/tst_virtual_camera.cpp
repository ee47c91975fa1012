// The virtual camera: device list and opening, feature kinds, free run and
// one frame per software trigger, brightness, drift, colour, and the
// callback guarantees.

#include "bayer_fixture.h"
#include "frame_sink.h"
#include "open_virtual_camera.h"

#include <raw_to_rgb.h>
#include <virtual_camera/virtual_camera.h>

#include <QtTest>

#include <chrono>
#include <memory>
#include <thread>

using namespace orv_sdk;
using namespace std::chrono_literals;
using orv_test::OpenCamera;


// Drives the simulated camera through the same calls a real one would get: start the library, open
// a device, set features, start acquisition, receive frames in a callback. Most tests use
// OpenCamera, which supplies an open camera and a sink that collects its frames, so they wait on
// the sink's count instead of guessing times. Where the point is that no frame comes, they sleep
// for several frame periods and compare counts. The order of calls matters throughout: nothing
// works before init_lib(), frames need a start command, and trigger settings are made before the
// start so that no free-running frame slips in.
class TestVirtualCamera : public QObject
{
    Q_OBJECT

private slots:
    void lists_one_camera();
    void opening_data();
    void opening();
    void needs_the_library();
    void one_owner_at_a_time();
    void features_data();
    void features();
    void values_out_of_range_data();
    void values_out_of_range();
    void free_run();
    void none_while_stopped();
    void one_frame_per_software_trigger();
    void no_software_frames_with_hardware_source();
    void exposure_and_gain_change_brightness();
    void drift_and_noise();
    void colour_frames_data();
    void colour_frames();
    void board_has_structure();
    void unregister_waits_for_the_callback();
    void close_stops_frames();
};

void TestVirtualCamera::lists_one_camera()
{
    VirtualCamera cam;
    QCOMPARE(cam.init_lib(), Ok);
    std::uint32_t count = 0;
    QCOMPARE(cam.update_device_list(&count, 1000), Ok);
    QCOMPARE(count, 1u);
    DeviceInfo infos[2] = {};
    // The size goes in as the room available in bytes and comes back as the bytes used: room for
    // two records, one filled.
    std::size_t size = sizeof infos;
    QCOMPARE(cam.get_all_device_info(infos, &size), Ok);
    QCOMPARE(size, sizeof(DeviceInfo));
    QCOMPARE(QByteArray(infos[0].serial_number), QByteArray(VirtualCamera::kSerialNumber));
    // One byte short of a single record is refused rather than filled in part.
    size = sizeof(DeviceInfo) - 1;
    QCOMPARE(cam.get_all_device_info(infos, &size), ErrorInvalidParameter);

    // The default sensor.
    const OpenParam param{"1", OpenByIndex, AccessExclusive};
    DeviceHandle handle = nullptr;
    QCOMPARE(cam.open_device(&param, &handle), Ok);
    std::int64_t w = 0, h = 0, payload = 0;
    QCOMPARE(cam.get_int(handle, FeatureWidth, &w), Ok);
    QCOMPARE(cam.get_int(handle, FeatureHeight, &h), Ok);
    QCOMPARE(cam.get_int(handle, FeaturePayloadSize, &payload), Ok);
    QCOMPARE(w, std::int64_t(1292));
    QCOMPARE(h, std::int64_t(964));
    // One byte per pixel: 1292 x 964 = 1245488.
    QCOMPARE(payload, w * h);
    // Starts as true, so the test passes only if the call writes false.
    bool colour = true;
    QCOMPARE(cam.is_implemented(handle, FeaturePixelColorFilter, &colour), Ok);
    QVERIFY(!colour);
    // The device is still open here; closing the library must work all the same.
    QCOMPARE(cam.close_lib(), Ok);
}

void TestVirtualCamera::opening_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("access");
    QTest::addColumn<int>("status");
    // Indexes count from 1, and with one camera listed "2" is already not found.
    QTest::newRow("index 1") << QByteArray("1") << int(OpenByIndex) << int(AccessExclusive) << int(Ok);
    QTest::newRow("index 2") << QByteArray("2") << int(OpenByIndex) << int(AccessExclusive)
                             << int(ErrorNotFound);
    // The access mode varies along with the way of addressing, so exclusive, control and read-only
    // access are each accepted once.
    QTest::newRow("serial") << QByteArray(VirtualCamera::kSerialNumber) << int(OpenBySerialNumber)
                            << int(AccessControl) << int(Ok);
    QTest::newRow("user id") << QByteArray(VirtualCamera::kUserId) << int(OpenByUserId)
                             << int(AccessReadOnly) << int(Ok);
    QTest::newRow("address") << QByteArray("192.168.0.10") << int(OpenByIp) << int(AccessExclusive)
                             << int(ErrorNotFound);
    // The camera itself exists here; only the access value is wrong, which gives a different error
    // from not finding it.
    QTest::newRow("bad access") << QByteArray("1") << int(OpenByIndex) << 9
                                << int(ErrorInvalidParameter);
}

void TestVirtualCamera::opening()
{
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(int, access);
    QFETCH(int, status);
    VirtualCamera cam(OpenCamera::quiet());
    QCOMPARE(cam.init_lib(), Ok);
    const OpenParam param{content.constData(), mode, access};
    DeviceHandle handle = nullptr;
    QCOMPARE(cam.open_device(&param, &handle), status);
    // The handle is set on success and only then, so a caller may test either one.
    QCOMPARE(handle != nullptr, status == Ok);
    if (status == Ok)
        QCOMPARE(cam.close_device(handle), Ok);
}

void TestVirtualCamera::needs_the_library()
{
    VirtualCamera cam(OpenCamera::quiet());
    std::uint32_t count = 0;
    QCOMPARE(cam.update_device_list(&count, 1000), ErrorNotInitialised);
    const OpenParam param{"1", OpenByIndex, AccessExclusive};
    DeviceHandle handle = nullptr;
    QCOMPARE(cam.open_device(&param, &handle), ErrorNotInitialised);
    // Closing needs a matching init_lib() too; it is not silently accepted.
    QCOMPARE(cam.close_lib(), ErrorNotInitialised);
}

void TestVirtualCamera::one_owner_at_a_time()
{
    OpenCamera open;
    QVERIFY(open.handle);
    const OpenParam param{"1", OpenByIndex, AccessExclusive};
    DeviceHandle second = nullptr;
    // Refused even though the request comes through the same VirtualCamera object.
    QCOMPARE(open.cam.open_device(&param, &second), ErrorBusy);
    QVERIFY(!second);
    // The address of a local variable serves as a handle that this camera never gave out.
    int other = 0;
    QCOMPARE(open.cam.send_command(&other, FeatureAcquisitionStart), ErrorInvalidHandle);
    QCOMPARE(open.cam.close_device(open.handle), Ok);
    // The second close is tried before the camera is opened again, while no valid handle exists
    // that the old one could be mistaken for.
    QCOMPARE(open.cam.close_device(open.handle), ErrorInvalidHandle);
    // Closing gives up the ownership, so the same request that was busy above now succeeds.
    QCOMPARE(open.cam.open_device(&param, &second), Ok);
}

// Every feature, asked with every kind of access: only its own kind works.
void TestVirtualCamera::features_data()
{
    QTest::addColumn<int>("feature");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<QString>("kind"); // command, enum, float, int, or "" for none
    // Each feature has exactly one kind, and the test derives from it which of the calls must
    // succeed.
    const struct {
        const char *name;
        FeatureId id;
        const char *kind;
    } features[] = {
        {"acquisition start", FeatureAcquisitionStart, "command"},
        {"acquisition stop", FeatureAcquisitionStop, "command"},
        {"software trigger", FeatureTriggerSoftware, "command"},
        {"trigger mode", FeatureTriggerMode, "enum"},
        {"trigger source", FeatureTriggerSource, "enum"},
        {"exposure", FeatureExposureTime, "float"},
        {"gain", FeatureGain, "float"},
        {"width", FeatureWidth, "int"},
        {"height", FeatureHeight, "int"},
        {"payload", FeaturePayloadSize, "int"},
        {"unknown", 0x12345678, ""},
    };
    for (const auto &f : features)
        QTest::newRow(f.name) << int(f.id) << false << QString::fromLatin1(f.kind);
    // The colour filter is the one feature that depends on the sensor: absent on a grey one, an
    // enumeration on a colour one. It therefore gets two rows.
    QTest::newRow("colour filter, grey sensor") << int(FeaturePixelColorFilter) << false << QString();
    QTest::newRow("colour filter, colour sensor") << int(FeaturePixelColorFilter) << true
                                                  << QStringLiteral("enum");
}

void TestVirtualCamera::features()
{
    QFETCH(int, feature);
    QFETCH(bool, colour);
    QFETCH(QString, kind);
    VirtualCameraConfig config = OpenCamera::quiet();
    config.color = colour;
    OpenCamera open(config);
    VirtualCamera &cam = open.cam;
    const DeviceHandle h = open.handle;

    bool implemented = !kind.isEmpty();
    // Asking about an unknown feature is not an error: the call succeeds and the answer is false.
    QCOMPARE(cam.is_implemented(h, feature, &implemented), Ok);
    QCOMPARE(implemented, !kind.isEmpty());

    std::int64_t value = 0;
    QCOMPARE(cam.get_int(h, feature, &value) == Ok, kind == QLatin1String("int"));
    QCOMPARE(cam.get_enum(h, feature, &value) == Ok, kind == QLatin1String("enum"));
    // 10.0 is a valid value for both exposure and gain, so a refusal here can only come from the
    // kind of the feature.
    QCOMPARE(cam.set_float(h, feature, 10.0) == Ok, kind == QLatin1String("float"));
    QCOMPARE(cam.send_command(h, feature) == Ok, kind == QLatin1String("command"));
    // Enumerations take 0 and 1, except the read-only colour filter.
    QCOMPARE(cam.set_enum(h, feature, 1) == Ok,
             kind == QLatin1String("enum") && feature != FeaturePixelColorFilter);
    // A feature that does not exist gets its own error code, so callers can tell it from a bad
    // value.
    if (kind.isEmpty())
        QCOMPARE(cam.get_int(h, feature, &value), ErrorNotImplemented);
}

void TestVirtualCamera::values_out_of_range_data()
{
    QTest::addColumn<int>("feature");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("exposure 11 us") << int(FeatureExposureTime) << 11.0 << true;
    QTest::newRow("exposure 0") << int(FeatureExposureTime) << 0.0 << false;
    // NaN compares false with everything, so a check written as "below the minimum or above the
    // maximum" would let it through.
    QTest::newRow("exposure NaN") << int(FeatureExposureTime) << qQNaN() << false;
    QTest::newRow("exposure 2 s") << int(FeatureExposureTime) << 2.0e6 << false;
    QTest::newRow("gain 24 dB") << int(FeatureGain) << 24.0 << true;
    QTest::newRow("gain -1 dB") << int(FeatureGain) << -1.0 << false;
    // The enumeration values travel in the double column too; small whole numbers such as 2 and -1
    // survive the conversion exactly.
    QTest::newRow("trigger mode 2") << int(FeatureTriggerMode) << 2.0 << false;
    QTest::newRow("trigger source -1") << int(FeatureTriggerSource) << -1.0 << false;
}

void TestVirtualCamera::values_out_of_range()
{
    QFETCH(int, feature);
    QFETCH(double, value);
    QFETCH(bool, accepted);
    OpenCamera open;
    // The trigger features are enumerations and the others are floats. Using the wrong setter
    // would fail because of the kind and would say nothing about the range.
    const Status status = (feature == FeatureTriggerMode || feature == FeatureTriggerSource)
        ? open.cam.set_enum(open.handle, feature, static_cast<std::int64_t>(value))
        : open.cam.set_float(open.handle, feature, value);
    QCOMPARE(status == Ok, accepted);
    if (!accepted)
        QCOMPARE(status, ErrorInvalidParameter);
}

void TestVirtualCamera::free_run()
{
    OpenCamera open;
    QCOMPARE(open.cam.send_command(open.handle, FeatureAcquisitionStart), Ok);
    QVERIFY(open.sink.wait_for(5));
    const FrameData record = open.sink.last_record();
    QCOMPARE(record.status, Ok);
    // The pointer given at registration must come back with each frame, as it is how a callback
    // finds its receiver.
    QCOMPARE(record.user_param, static_cast<void *>(&open.sink));
    QCOMPARE(record.width, 160);
    QCOMPARE(record.height, 120);
    QCOMPARE(record.image_size, 160 * 120);
    QCOMPARE(record.pixel_format, int(PixelMono8));
    // Not exactly 5: the camera keeps running, so later frames may have arrived between the wait
    // and reading the record.
    QVERIFY(record.frame_id >= 5);
    // A second start changes nothing.
    QCOMPARE(open.cam.send_command(open.handle, FeatureAcquisitionStart), Ok);
    QVERIFY(open.sink.wait_for(open.sink.count() + 2));
}

void TestVirtualCamera::none_while_stopped()
{
    OpenCamera open;
    // The callback is registered but acquisition has not been started, so nothing may arrive.
    std::this_thread::sleep_for(60ms);
    QCOMPARE(open.sink.count(), 0u);
    QCOMPARE(open.cam.send_command(open.handle, FeatureAcquisitionStart), Ok);
    QVERIFY(open.sink.wait_for(2));
    QCOMPARE(open.cam.send_command(open.handle, FeatureAcquisitionStop), Ok);
    // Read once the stop command has returned. The count must not move from here on, so a frame
    // still on its way may not be delivered after the stop.
    const std::uint64_t stopped = open.sink.count();
    // A trigger while stopped gives nothing either.
    QCOMPARE(open.cam.set_enum(open.handle, FeatureTriggerMode, TriggerModeOn), Ok);
    // The command itself succeeds while stopped, but it must not be kept for later either.
    QCOMPARE(open.cam.send_command(open.handle, FeatureTriggerSoftware), Ok);
    std::this_thread::sleep_for(60ms);
    QCOMPARE(open.sink.count(), stopped);
}

void TestVirtualCamera::one_frame_per_software_trigger()
{
    OpenCamera open;
    VirtualCamera &cam = open.cam;
    // Set before the start; a camera started in free run would deliver frames before the mode
    // changed, and the count of 0 below would fail.
    QCOMPARE(cam.set_enum(open.handle, FeatureTriggerMode, TriggerModeOn), Ok);
    QCOMPARE(cam.set_enum(open.handle, FeatureTriggerSource, TriggerSourceSoftware), Ok);
    QCOMPARE(cam.send_command(open.handle, FeatureAcquisitionStart), Ok);
    std::this_thread::sleep_for(60ms); // six free-run periods
    QCOMPARE(open.sink.count(), 0u);
    // Sent without waiting in between, so triggers that arrive faster than frames are produced
    // must be counted and not merged into one.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(cam.send_command(open.handle, FeatureTriggerSoftware), Ok);
    QVERIFY(open.sink.wait_for(3));
    // wait_for(3) is satisfied by three or more; the extra time gives a surplus frame the chance
    // to show up before the exact comparison.
    std::this_thread::sleep_for(60ms);
    QCOMPARE(open.sink.count(), 3u);
    // Back to free run: frames flow without triggers.
    QCOMPARE(cam.set_enum(open.handle, FeatureTriggerMode, TriggerModeOff), Ok);
    // Three triggered frames are already counted, so six means three more without a trigger.
    // Acquisition was not restarted for this.
    QVERIFY(open.sink.wait_for(6));
}

void TestVirtualCamera::no_software_frames_with_hardware_source()
{
    OpenCamera open;
    QCOMPARE(open.cam.set_enum(open.handle, FeatureTriggerMode, TriggerModeOn), Ok);
    QCOMPARE(open.cam.set_enum(open.handle, FeatureTriggerSource, TriggerSourceHardware), Ok);
    QCOMPARE(open.cam.send_command(open.handle, FeatureAcquisitionStart), Ok);
    // Accepted as a command, yet it produces nothing, because the selected source is the hardware
    // input.
    QCOMPARE(open.cam.send_command(open.handle, FeatureTriggerSoftware), Ok);
    std::this_thread::sleep_for(60ms);
    QCOMPARE(open.sink.count(), 0u);
}

void TestVirtualCamera::exposure_and_gain_change_brightness()
{
    OpenCamera open;
    VirtualCamera &cam = open.cam;
    QCOMPARE(cam.set_enum(open.handle, FeatureTriggerMode, TriggerModeOn), Ok);
    QCOMPARE(cam.send_command(open.handle, FeatureAcquisitionStart), Ok);
    // One triggered frame per setting. Exposure and gain are set before the trigger, so the frame
    // is made with them.
    auto shot = [&](double exposure, double gain) {
        cam.set_float(open.handle, FeatureExposureTime, exposure);
        cam.set_float(open.handle, FeatureGain, gain);
        // Taken before the trigger is sent. If two frames have arrived, next is 3, and the mean is
        // that of the frame this trigger causes and not of an earlier one.
        const std::uint64_t next = open.sink.count() + 1;
        cam.send_command(open.handle, FeatureTriggerSoftware);
        return open.mean_of_frame(next);
    };
    const double normal = shot(VirtualCamera::kReferenceExposureUs, 0.0);
    const double quarter = shot(VirtualCamera::kReferenceExposureUs / 4, 0.0);
    const double gained = shot(VirtualCamera::kReferenceExposureUs / 4, 12.0);
    // A nearly black picture would make the ratios below meaningless.
    QVERIFY2(normal > 20.0, qPrintable(QString::number(normal)));
    // A quarter of the exposure should give about 0.25 of the brightness; the band from 0.15 to
    // 0.35 leaves room for what does not scale exactly.
    QVERIFY2(quarter < normal * 0.35 && quarter > normal * 0.15,
             qPrintable(QStringLiteral("%1 vs %2").arg(quarter).arg(normal)));
    // +12 dB is four times the signal: back near the normal picture.
    QVERIFY2(std::abs(gained - normal) < normal * 0.1,
             qPrintable(QStringLiteral("%1 vs %2").arg(gained).arg(normal)));
}

void TestVirtualCamera::drift_and_noise()
{
    // Takes two frames at least 20 apart from a new camera with the given settings, so that no run
    // inherits the scene position of another.
    auto two_frames = [](bool drift, double noise) {
        VirtualCameraConfig config = OpenCamera::quiet();
        config.drift = drift;
        config.noise = noise;
        OpenCamera open(config);
        open.cam.send_command(open.handle, FeatureAcquisitionStart);
        open.sink.wait_for(1);
        const std::vector<std::uint8_t> first = open.sink.last_bytes();
        open.sink.wait_for(open.sink.count() + 20); // past a visible drift step
        return std::make_pair(first, open.sink.last_bytes());
    };
    const auto still = two_frames(false, 0.0);
    // Two empty frames would be equal as well, which would hide a camera that delivers nothing.
    QVERIFY(!still.first.empty());
    // With drift and noise both off, frames must match byte for byte, however far apart they are.
    QCOMPARE(still.first, still.second);
    const auto drifting = two_frames(true, 0.0);
    QVERIFY(drifting.first != drifting.second);
    const auto noisy = two_frames(false, 4.0);
    QVERIFY(noisy.first != noisy.second);
    // Noise stays small: the same scene, not a different picture.
    double diff = 0.0;
    for (std::size_t i = 0; i < noisy.first.size(); ++i)
        diff += std::abs(int(noisy.first[i]) - int(noisy.second[i]));
    diff /= static_cast<double>(noisy.first.size());
    // The mean difference per pixel in grey levels. The lower limit shows that noise is present
    // all over the picture, the upper one that the scene beneath it is the same.
    QVERIFY2(diff > 1.0 && diff < 8.0, qPrintable(QString::number(diff)));
}

void TestVirtualCamera::colour_frames_data()
{
    QTest::addColumn<qint64>("filter");
    QTest::newRow("RG") << qint64(ColorFilterBayerRG);
    QTest::newRow("GB") << qint64(ColorFilterBayerGB);
    QTest::newRow("GR") << qint64(ColorFilterBayerGR);
    QTest::newRow("BG") << qint64(ColorFilterBayerBG);
}

void TestVirtualCamera::colour_frames()
{
    QFETCH(qint64, filter);
    VirtualCameraConfig config = OpenCamera::quiet();
    config.color = true;
    config.color_filter = filter;
    config.drift = true; // even shifts keep the layout's phase
    OpenCamera open(config);
    std::int64_t answered = 0;
    QCOMPARE(open.cam.get_enum(open.handle, FeaturePixelColorFilter, &answered), Ok);
    // The camera must report the layout it was configured with, since a receiver picks its colour
    // conversion from this answer.
    QCOMPARE(answered, std::int64_t(filter));
    QCOMPARE(open.cam.send_command(open.handle, FeatureAcquisitionStart), Ok);
    // Thirty frames let the drift move the scene first, so the layout is checked on a shifted
    // picture and not just on the starting one.
    QVERIFY(open.sink.wait_for(30));
    QCOMPARE(open.sink.last_record().pixel_format, int(PixelBayer8));
    std::vector<std::uint8_t> raw = open.sink.last_bytes();
    // OpenCV takes rows before columns, so height comes first here, while the conversion below
    // takes width first.
    cv::Mat bgr(120, 160, CV_8UC3);
    QCOMPARE(raw_to_rgb24(raw.data(), bgr.data, 160, 120, 0, static_cast<std::int32_t>(filter), 1), Ok);
    // The board is green solder mask: green leads over red and blue.
    const cv::Scalar mean = cv::mean(bgr);
    // Green is the middle channel in either byte order. Read with a layout that does not match,
    // green sites would count as red or blue and the lead would shrink.
    QVERIFY2(mean[1] > mean[0] + 15 && mean[1] > mean[2] + 15,
             qPrintable(QStringLiteral("%1 %2 %3").arg(mean[0]).arg(mean[1]).arg(mean[2])));
}

void TestVirtualCamera::board_has_structure()
{
    // Templates need edges: a good share of strong gradients, both dark and
    // bright parts.
    VirtualCameraConfig config = OpenCamera::quiet();
    // The default sensor size rather than the small picture of the other tests, so the limits
    // below apply to the scene as users get it.
    config.width = 1292;
    config.height = 964;
    OpenCamera open(config);
    QCOMPARE(open.cam.send_command(open.handle, FeatureAcquisitionStart), Ok);
    QVERIFY(open.sink.wait_for(1));
    std::vector<std::uint8_t> bytes = open.sink.last_bytes();
    // Only wraps the buffer without copying it, so bytes has to stay alive and unchanged as long
    // as grey is used.
    const cv::Mat grey(964, 1292, CV_8UC1, bytes.data());
    double low = 0, high = 0;
    cv::minMaxLoc(grey, &low, &high);
    QVERIFY(low < 30 && high > 200);
    cv::Mat dx;
    // The picture is compared with itself moved by one column, which gives the step between
    // horizontal neighbours. The last column has no neighbour, hence 1291 columns.
    cv::absdiff(grey(cv::Rect(1, 0, 1291, 964)), grey(cv::Rect(0, 0, 1291, 964)), dx);
    // The share of steps above 40 grey levels. Of 1291 x 964 = 1244524 steps, the limits ask for
    // more than about 6200 and fewer than about 248900: enough edges to match on, but not a
    // picture of pure noise.
    const double edges = cv::countNonZero(dx > 40) / double(dx.total());
    QVERIFY2(edges > 0.005 && edges < 0.2, qPrintable(QString::number(edges)));
}

void TestVirtualCamera::unregister_waits_for_the_callback()
{
    OpenCamera open;
    // Makes each callback last 30 ms, so there is ample time to call unregister while one is
    // running.
    open.sink.set_delay(30ms);
    QCOMPARE(open.cam.send_command(open.handle, FeatureAcquisitionStart), Ok);
    QVERIFY(open.sink.wait_for(1));
    // The first frame's callback may already be over, so this waits until one is in progress
    // again.
    QTRY_VERIFY_WITH_TIMEOUT(open.sink.inside(), 20000);
    QCOMPARE(open.cam.unregister_capture_callback(open.handle), Ok);
    // Checked straight after the return: unregister has to block until the running callback ends,
    // because a caller may destroy its receiver next.
    QVERIFY(!open.sink.inside());
    const std::uint64_t after = open.sink.count();
    std::this_thread::sleep_for(60ms);
    // Acquisition was not stopped, so only the missing registration keeps the count still.
    QCOMPARE(open.sink.count(), after);
}

void TestVirtualCamera::close_stops_frames()
{
    OpenCamera open;
    QCOMPARE(open.cam.send_command(open.handle, FeatureAcquisitionStart), Ok);
    QVERIFY(open.sink.wait_for(2));
    // Neither a stop command nor close_device() comes first; closing the library has to end a
    // running acquisition by itself.
    QCOMPARE(open.cam.close_lib(), Ok);
    const std::uint64_t closed = open.sink.count();
    std::this_thread::sleep_for(60ms);
    QCOMPARE(open.sink.count(), closed);
    std::int64_t value = 0;
    // The old handle is now reported as a library that is not initialised, not as an invalid
    // handle: the library state takes precedence.
    QCOMPARE(open.cam.get_int(open.handle, FeatureWidth, &value), ErrorNotInitialised);
}

QTEST_GUILESS_MAIN(TestVirtualCamera)
#include "tst_virtual_camera.moc"
