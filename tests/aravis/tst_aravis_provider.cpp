// The Aravis provider on Aravis's in-process fake camera: device list,
// opening, features, frames and the teardown guarantees.

#include "fake_only_main.h"
#include "frame_sink.h"
#include "log_capture.h"

#include <aravis/aravis_sdk.h>

#include <glib-object.h>

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <thread>

using namespace orv_sdk;
using orv_test::FrameSink;

namespace {

// Checks the provider through the CameraSdk interface by status codes, values read back, log lines
// and delivered frames. Most tests build a FakeCamera, which starts the library, refreshes the
// device list and, unless told not to, opens the camera with the feature string given here.
// Streaming tests then register a FrameSink, send the start command and wait for frames on it. The
// sink is declared before the camera because locals are destroyed in reverse order: close_lib()
// has then run before the sink goes away.
AravisConfig fake_config(const std::string &features = "Width=1292 Height=964")
{
    AravisConfig config;
    config.interfaces = {"Fake"};
    config.features = features;
    return config;
}

// A provider with the fake camera listed and, unless `open` is false, open.
struct FakeCamera {
    // Nothing is asserted here. Each status is stored instead, so that a test can also expect a
    // failure, as badFeaturesFailTheOpen() does. The order matters: the list needs a started
    // library, and a device can be opened only once it has been listed.
    explicit FakeCamera(const std::string &features = "Width=1292 Height=964", bool open = true)
        : sdk(make_aravis_sdk(fake_config(features)))
    {
        init_status = sdk->init_lib();
        std::uint32_t count = 0;
        list_status = sdk->update_device_list(&count, 1000);
        device_count = count;
        if (open) {
            // An index is passed as text and counts from 1, so "1" is the first listed device;
            // open_data() expects "0" to be refused.
            const OpenParam param{"1", OpenByIndex, AccessExclusive};
            open_status = sdk->open_device(&param, &handle);
        }
    }
    // A test may leave its device open: closing the library ends the stream too, which
    // teardownWaitsForTheCallback() checks. The status is ignored, as a destructor has no way to
    // report it.
    ~FakeCamera() { sdk->close_lib(); }
    // False for a camera built with `open` false, whose open_status keeps its initial error. Such
    // tests look at the list status or the device count instead.
    bool ready() const { return init_status == Ok && list_status == Ok && open_status == Ok && handle; }

    std::shared_ptr<CameraSdk> sdk;
    // The statuses start as errors, so a step that did not run cannot pass for a success.
    Status init_status = ErrorGeneric;
    Status list_status = ErrorGeneric;
    Status open_status = ErrorGeneric;
    std::uint32_t device_count = 0;
    DeviceHandle handle = nullptr;
};

// The start value 0.0 makes std::accumulate add in double. Bytes 10, 20 and 30 give 60.0 / 3 =
// 20.0; an empty vector gives 0.0 instead of a division by zero.
double mean_of(const std::vector<std::uint8_t> &bytes)
{
    return bytes.empty() ? 0.0 : std::accumulate(bytes.begin(), bytes.end(), 0.0) / double(bytes.size());
}

// Passes the frame to the sink before throwing, so the frame is still recorded and a test can wait
// for the next one. The callback must be registered with a FrameSink as its user pointer, because
// the cast is unchecked.
void throwing_callback(FrameData *frame)
{
    static_cast<FrameSink *>(frame->user_param)->callback(frame);
    throw std::runtime_error("boom");
}

void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// A slot whose name ends in _data fills a table, and Qt Test runs the slot without that ending
// once for each row. Statuses and identifiers stand in the tables as int, a type QFETCH handles
// without further declaration. A failed check returns from the slot, and the destructors of its
// locals then close the camera.
class TstAravisProvider : public QObject
{
    Q_OBJECT

private slots:
    void listsTheFakeCamera()
    {
        LogCapture log;
        FakeCamera camera("", false);
        QCOMPARE(camera.init_status, Ok);
        QCOMPARE(camera.list_status, Ok);
        QCOMPARE(camera.device_count, 1u);
        QVERIFY(log.contains("aravis interfaces: Fake"));

        DeviceInfo info[2];
        // With every byte non-zero beforehand, a string that the provider left unwritten or
        // without its terminator would fail the comparisons below. The empty user_id shows this
        // best: it has to be written as empty.
        std::memset(info, 0x55, sizeof info);
        // The size goes in as the room available, here two records, and comes back as the bytes
        // used, here one record for the one camera.
        std::size_t size = sizeof info;
        QCOMPARE(camera.sdk->get_all_device_info(info, &size), Ok);
        QCOMPARE(size, sizeof(DeviceInfo));
        QCOMPARE(QString(info[0].vendor_name), QString("Aravis"));
        QCOMPARE(QString(info[0].model_name), QString("Fake"));
        QCOMPARE(QString(info[0].serial_number), QString("1"));
        QCOMPARE(QString(info[0].device_id), QString("Fake_1"));
        QCOMPARE(QString(info[0].display_name), QString("Aravis Fake (Fake_1)"));
        QCOMPARE(QString(info[0].user_id), QString());

        // One byte too few is refused, and the size is then set to what is needed, so a caller can
        // allocate that much and ask again.
        std::size_t small = sizeof(DeviceInfo) - 1;
        QCOMPARE(camera.sdk->get_all_device_info(info, &small), ErrorInvalidParameter);
        QCOMPARE(small, sizeof(DeviceInfo));
        QCOMPARE(camera.sdk->get_all_device_info(info, nullptr), ErrorInvalidParameter);
        QCOMPARE(camera.sdk->update_device_list(nullptr, 1000), ErrorInvalidParameter);
    }

    // The GigE Vision and USB3 Vision interfaces must not even be created
    // when only the fake camera is configured: their GObject types are
    // registered on first use, so they stay unknown. (Register reads test
    // whether a device is a GigE one, which registers that device type
    // alone.)
    void networkInterfacesNeverCreated()
    {
        {
            // The inner block runs a whole cycle of listing, opening, streaming and closing before
            // the type names are looked up, so that a type registered at any of these steps would
            // be found.
            FrameSink sink; // outlives the camera's stream
            FakeCamera camera;
            QVERIFY(camera.ready());
            QCOMPARE(camera.sdk->register_capture_callback(camera.handle, &sink, &FrameSink::callback), Ok);
            QCOMPARE(camera.sdk->send_command(camera.handle, FeatureAcquisitionStart), Ok);
            QVERIFY(sink.wait_for(1));
            QCOMPARE(camera.sdk->close_device(camera.handle), Ok);
        }
        QCOMPARE(g_type_from_name("ArvGvInterface"), GType(0));
        QCOMPARE(g_type_from_name("ArvUvInterface"), GType(0));
        QCOMPARE(g_type_from_name("ArvGvStream"), GType(0));
        // This lookup has to succeed, which shows that a type in use is found by name and gives
        // the zeros above their meaning.
        QVERIFY(g_type_from_name("ArvFakeInterface") != GType(0));
    }

    // The mode decides how the text is read: as a position, serial number, address or physical id.
    // Text that cannot be read as an index gives ErrorInvalidParameter, while a readable value
    // that matches no device gives ErrorNotFound. So "1a" and "2" fail differently with one camera
    // listed.
    void open_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("access");
        QTest::addColumn<int>("status");

        QTest::newRow("first by index") << QByteArray("1") << int(OpenByIndex) << int(AccessExclusive) << int(Ok);
        QTest::newRow("control access") << QByteArray("1") << int(OpenByIndex) << int(AccessControl) << int(Ok);
        QTest::newRow("read-only access") << QByteArray("1") << int(OpenByIndex) << int(AccessReadOnly) << int(Ok);
        QTest::newRow("index past the list") << QByteArray("2") << int(OpenByIndex) << int(AccessExclusive) << int(ErrorNotFound);
        QTest::newRow("index zero") << QByteArray("0") << int(OpenByIndex) << int(AccessExclusive) << int(ErrorInvalidParameter);
        QTest::newRow("index not a number") << QByteArray("1a") << int(OpenByIndex) << int(AccessExclusive) << int(ErrorInvalidParameter);
        QTest::newRow("index empty") << QByteArray("") << int(OpenByIndex) << int(AccessExclusive) << int(ErrorInvalidParameter);
        // This is about 1e20, more than an unsigned 64-bit integer can hold (about 1.8e19). It
        // counts as unreadable and not as an index past the list.
        QTest::newRow("index huge") << QByteArray("99999999999999999999") << int(OpenByIndex) << int(AccessExclusive) << int(ErrorInvalidParameter);
        QTest::newRow("by serial") << QByteArray("1") << int(OpenBySerialNumber) << int(AccessExclusive) << int(Ok);
        QTest::newRow("unknown serial") << QByteArray("2") << int(OpenBySerialNumber) << int(AccessExclusive) << int(ErrorNotFound);
        QTest::newRow("by address") << QByteArray("0.0.0.0") << int(OpenByIp) << int(AccessExclusive) << int(Ok);
        QTest::newRow("unknown address") << QByteArray("192.168.0.50") << int(OpenByIp) << int(AccessExclusive) << int(ErrorNotFound);
        // The device list spells this id Fake_1; the lower-case form is expected to open the same
        // camera.
        QTest::newRow("by physical id") << QByteArray("fake_1") << int(OpenByMac) << int(AccessExclusive) << int(Ok);
        // A known mode that the provider does not offer has its own status, apart from the unknown
        // mode 99 in the next row.
        QTest::newRow("by user id") << QByteArray("1") << int(OpenByUserId) << int(AccessExclusive) << int(ErrorNotImplemented);
        QTest::newRow("unknown mode") << QByteArray("1") << 99 << int(AccessExclusive) << int(ErrorInvalidParameter);
        QTest::newRow("unknown access") << QByteArray("1") << int(OpenByIndex) << 7 << int(ErrorInvalidParameter);
    }
    void open()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(int, access);
        QFETCH(int, status);

        // The camera is listed but not opened here, because a device that is already open would
        // answer ErrorBusy to every valid row.
        FakeCamera camera("", false);
        QCOMPARE(camera.device_count, 1u);
        // The parameter only points into the byte array, so `content` has to live until the call
        // has returned.
        const OpenParam param{content.constData(), mode, access};
        DeviceHandle handle = nullptr;
        QCOMPARE(camera.sdk->open_device(&param, &handle), status);
        // The handle is set exactly when the call succeeds; after a refusal it is still null.
        QCOMPARE(handle != nullptr, status == Ok);
        if (handle)
            QCOMPARE(camera.sdk->close_device(handle), Ok);
    }

    // Works without FakeCamera, whose constructor would already have started the library and
    // filled the list. The same call with the same parameter goes from ErrorNotInitialised to
    // ErrorNotFound as the provider moves from one state to the next.
    void openRefusesBadCalls()
    {
        const OpenParam param{"1", OpenByIndex, AccessExclusive};
        const OpenParam no_content{nullptr, OpenByIndex, AccessExclusive};
        DeviceHandle handle = nullptr;

        std::shared_ptr<CameraSdk> sdk = make_aravis_sdk(fake_config());
        QCOMPARE(sdk->open_device(&param, &handle), ErrorNotInitialised);
        std::uint32_t count = 0;
        QCOMPARE(sdk->update_device_list(&count, 1000), ErrorNotInitialised);
        // Closing a library that was never started is refused, so an extra close cannot pass
        // unnoticed.
        QCOMPARE(sdk->close_lib(), ErrorNotInitialised);

        QCOMPARE(sdk->init_lib(), Ok);
        // Nothing is listed before the first refresh.
        QCOMPARE(sdk->open_device(&param, &handle), ErrorNotFound);
        QCOMPARE(sdk->update_device_list(&count, 1000), Ok);
        // The library is started and the camera listed by now, so each refusal below comes from
        // the null argument alone.
        QCOMPARE(sdk->open_device(nullptr, &handle), ErrorInvalidParameter);
        QCOMPARE(sdk->open_device(&no_content, &handle), ErrorInvalidParameter);
        QCOMPARE(sdk->open_device(&param, nullptr), ErrorInvalidParameter);
        QVERIFY(!handle);
        QCOMPARE(sdk->close_lib(), Ok);
    }

    void secondOpenIsBusyAndReopenIsFresh()
    {
        LogCapture log;
        // Only the width is configured. The height therefore has to read 512, the camera's own
        // value, after the second open, while the width has to be 1292 again.
        FakeCamera camera("Width=1292");
        QVERIFY(camera.ready());
        const OpenParam param{"1", OpenByIndex, AccessExclusive};
        DeviceHandle second = nullptr;
        QCOMPARE(camera.sdk->open_device(&param, &second), ErrorBusy);
        QVERIFY(log.contains("aravis device already open: Fake_1"));

        QCOMPARE(camera.sdk->close_device(camera.handle), Ok);
        // A closed handle is refused from then on, both by a second close and by the read that
        // follows.
        QCOMPARE(camera.sdk->close_device(camera.handle), ErrorInvalidHandle);
        std::int64_t width = 0;
        QCOMPARE(camera.sdk->get_int(camera.handle, FeatureWidth, &width), ErrorInvalidHandle);

        DeviceHandle again = nullptr;
        QCOMPARE(camera.sdk->open_device(&param, &again), Ok);
        // The fake camera starts anew on each open; the configured features
        // are applied again.
        QCOMPARE(camera.sdk->get_int(again, FeatureWidth, &width), Ok);
        QCOMPARE(width, std::int64_t(1292));
        std::int64_t height = 0;
        QCOMPARE(camera.sdk->get_int(again, FeatureHeight, &height), Ok);
        QCOMPARE(height, std::int64_t(512));
        QCOMPARE(camera.sdk->close_device(again), Ok);
    }

    // The payload is width times height because these formats take one byte per pixel, Bayer
    // included: 512 * 512 = 262144 and 1292 * 964 = 1245488.
    void geometry_data()
    {
        QTest::addColumn<QByteArray>("features");
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<qint64>("payload");
        QTest::newRow("camera's own") << QByteArray("") << qint64(512) << qint64(512) << qint64(512 * 512);
        QTest::newRow("panel size") << QByteArray("Width=1292 Height=964") << qint64(1292) << qint64(964) << qint64(1292 * 964);
        QTest::newRow("panel size, Bayer") << QByteArray("Width=1292 Height=964 PixelFormat=BayerGR8") << qint64(1292)
                                           << qint64(964) << qint64(1292 * 964);
    }
    // The values are read straight after the open, with no write in between, so they show that the
    // feature string took effect during the open itself.
    void geometry()
    {
        QFETCH(QByteArray, features);
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(qint64, payload);

        FakeCamera camera(features.toStdString());
        QVERIFY(camera.ready());
        std::int64_t value = 0;
        QCOMPARE(camera.sdk->get_int(camera.handle, FeatureWidth, &value), Ok);
        QCOMPARE(qint64(value), width);
        QCOMPARE(camera.sdk->get_int(camera.handle, FeatureHeight, &value), Ok);
        QCOMPARE(qint64(value), height);
        QCOMPARE(camera.sdk->get_int(camera.handle, FeaturePayloadSize, &value), Ok);
        QCOMPARE(qint64(value), payload);
    }

    // One row names a real feature with a value out of range, the other a feature that does not
    // exist. The expected line repeats the feature string and then gives the reason, with the
    // feature's name in brackets.
    void badFeaturesFailTheOpen_data()
    {
        QTest::addColumn<QByteArray>("features");
        QTest::addColumn<QString>("logged");
        QTest::newRow("beyond the sensor") << QByteArray("Width=4096")
                                           << "aravis features Width=4096 failed: [Width] Value '4096' greater than allowed maximum '2048'";
        QTest::newRow("no such feature") << QByteArray("Shutter=3") << "aravis features Shutter=3 failed: [Shutter] Not found";
    }
    void badFeaturesFailTheOpen()
    {
        QFETCH(QByteArray, features);
        QFETCH(QString, logged);
        LogCapture log;
        FakeCamera camera(features.toStdString());
        // Only failure is required, not a certain status; the reason is checked through the log.
        // The handle has to stay null, so that a caller never gets a camera with half of its
        // settings.
        QVERIFY(camera.open_status != Ok);
        QVERIFY(!camera.handle);
        QVERIFY2(log.contains(logged), qPrintable(log.lines().join('\n')));
    }

    void implemented_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("implemented");
        QTest::newRow("acquisition start") << int(FeatureAcquisitionStart) << true;
        QTest::newRow("acquisition stop") << int(FeatureAcquisitionStop) << true;
        QTest::newRow("software trigger") << int(FeatureTriggerSoftware) << true;
        QTest::newRow("trigger mode") << int(FeatureTriggerMode) << true;
        QTest::newRow("trigger source") << int(FeatureTriggerSource) << true;
        // The identifiers are the SDK's, while this camera calls the features ExposureTimeAbs and
        // GainRaw. A true answer here means that the provider found them under those names.
        QTest::newRow("exposure as ExposureTimeAbs") << int(FeatureExposureTime) << true;
        QTest::newRow("gain as GainRaw") << int(FeatureGain) << true;
        QTest::newRow("colour filter of a Mono8 camera") << int(FeaturePixelColorFilter) << false;
        QTest::newRow("width") << int(FeatureWidth) << true;
        QTest::newRow("height") << int(FeatureHeight) << true;
        QTest::newRow("payload") << int(FeaturePayloadSize) << true;
        // An unknown identifier is a valid question with the answer false: the call itself returns
        // Ok, whereas reading or writing it gives ErrorNotImplemented.
        QTest::newRow("unknown identifier") << 0x12345 << false;
    }
    void implemented()
    {
        QFETCH(int, id);
        QFETCH(bool, implemented);
        FakeCamera camera;
        QVERIFY(camera.ready());
        // Starts as the opposite of the expected answer, so a call that returns Ok without writing
        // it fails the test.
        bool answer = !implemented;
        QCOMPARE(camera.sdk->is_implemented(camera.handle, id, &answer), Ok);
        QCOMPARE(answer, implemented);
    }

    void enumerationsRoundTrip_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<qint64>("value");
        QTest::newRow("trigger mode on") << int(FeatureTriggerMode) << qint64(TriggerModeOn);
        QTest::newRow("trigger mode off") << int(FeatureTriggerMode) << qint64(TriggerModeOff);
        QTest::newRow("hardware source") << int(FeatureTriggerSource) << qint64(TriggerSourceHardware);
        QTest::newRow("software source") << int(FeatureTriggerSource) << qint64(TriggerSourceSoftware);
    }
    // Choosing 0 or 1 as the other value works because both features in the table accept these
    // two. A feature with different values would need its own choice, or the first write would
    // already be refused.
    void enumerationsRoundTrip()
    {
        QFETCH(int, id);
        QFETCH(qint64, value);
        FakeCamera camera;
        QVERIFY(camera.ready());
        // Start from the other value so that the read proves the write.
        const qint64 other = value == 0 ? 1 : 0;
        QCOMPARE(camera.sdk->set_enum(camera.handle, id, other), Ok);
        QCOMPARE(camera.sdk->set_enum(camera.handle, id, value), Ok);
        // Starts at -1, which no row uses, so a read that leaves it unwritten is noticed.
        std::int64_t read = -1;
        QCOMPARE(camera.sdk->get_enum(camera.handle, id, &read), Ok);
        QCOMPARE(qint64(read), value);
    }

    // One double column serves both kinds of write, and is_float selects the call. The enumeration
    // values are small whole numbers, so they come through the conversion to std::int64_t
    // unchanged.
    void refusedWrites_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("is_float");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("status");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("trigger mode 2") << int(FeatureTriggerMode) << false << 2.0 << int(ErrorInvalidParameter);
        QTest::newRow("trigger mode -1") << int(FeatureTriggerMode) << false << -1.0 << int(ErrorInvalidParameter);
        QTest::newRow("trigger source 2") << int(FeatureTriggerSource) << false << 2.0 << int(ErrorInvalidParameter);
        // The write is refused with ErrorInvalidAccess although this Mono8 camera has no colour
        // filter; reading the same feature gives ErrorNotImplemented.
        QTest::newRow("colour filter is read-only") << int(FeaturePixelColorFilter) << false << 1.0 << int(ErrorInvalidAccess);
        QTest::newRow("exposure below minimum") << int(FeatureExposureTime) << true << 5.0 << int(ErrorInvalidParameter);
        // NaN compares false with both limits, so a check for "below minimum or above maximum"
        // would let it through. It needs a test of its own, and this row holds the provider to it.
        QTest::newRow("exposure NaN") << int(FeatureExposureTime) << true << nan << int(ErrorInvalidParameter);
        QTest::newRow("exposure infinite") << int(FeatureExposureTime) << true << inf << int(ErrorInvalidParameter);
        QTest::newRow("gain above maximum") << int(FeatureGain) << true << 11.0 << int(ErrorInvalidParameter);
        QTest::newRow("gain negative") << int(FeatureGain) << true << -1.0 << int(ErrorInvalidParameter);
        // The gain is kept as an integer, and 1e30 lies far beyond the 64-bit range of about
        // 9.2e18. Converting such a double is undefined in C++, so the refusal has to come before
        // the conversion.
        QTest::newRow("gain beyond integers") << int(FeatureGain) << true << 1e30 << int(ErrorInvalidParameter);
        // This row and the next use the wrong call for a feature that exists, which is
        // ErrorInvalidParameter. The last two rows use an identifier that does not exist, which is
        // ErrorNotImplemented.
        QTest::newRow("float to an integer feature") << int(FeatureWidth) << true << 100.0 << int(ErrorInvalidParameter);
        QTest::newRow("enumeration to a float feature") << int(FeatureGain) << false << 1.0 << int(ErrorInvalidParameter);
        QTest::newRow("unknown float") << 0x12345 << true << 1.0 << int(ErrorNotImplemented);
        QTest::newRow("unknown enumeration") << 0x12345 << false << 1.0 << int(ErrorNotImplemented);
    }
    void refusedWrites()
    {
        QFETCH(int, id);
        QFETCH(bool, is_float);
        QFETCH(double, value);
        QFETCH(int, status);
        FakeCamera camera;
        QVERIFY(camera.ready());
        const Status answer = is_float ? camera.sdk->set_float(camera.handle, id, value)
                                       : camera.sdk->set_enum(camera.handle, id, std::int64_t(value));
        QCOMPARE(answer, status);
    }

    void acceptedWrites_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<double>("value");
        QTest::newRow("exposure 2500 us") << int(FeatureExposureTime) << 2500.0;
        // The lower limit itself is allowed: 10 is accepted here, while refusedWrites_data()
        // expects 5 to be refused.
        QTest::newRow("exposure minimum") << int(FeatureExposureTime) << 10.0;
        QTest::newRow("gain 7") << int(FeatureGain) << 7.0;
        QTest::newRow("gain 9.6 rounds to 10") << int(FeatureGain) << 9.6;
    }
    void acceptedWrites()
    {
        QFETCH(int, id);
        QFETCH(double, value);
        FakeCamera camera;
        QVERIFY(camera.ready());
        QCOMPARE(camera.sdk->set_float(camera.handle, id, value), Ok);
        // Read back as the camera holds it: raw gains in whole steps.
        double read = -1.0;
        QCOMPARE(camera.sdk->get_float(camera.handle, id, &read), Ok);
        // For a gain of 9.6 the camera has to hold 10; cutting off the fraction would give 9 and
        // fail. Exposure times are expected back as they were written.
        QCOMPARE(read, id == FeatureGain ? std::round(value) : value);
    }

    void missingAndMisusedFeatures()
    {
        LogCapture log;
        FakeCamera camera;
        QVERIFY(camera.ready());
        DeviceHandle h = camera.handle;
        // The marker value shows that refused reads leave the caller's variable alone. It is
        // compared after the first group of calls, all of which have to fail.
        std::int64_t value = 42;
        QCOMPARE(camera.sdk->get_enum(h, FeaturePixelColorFilter, &value), ErrorNotImplemented);
        QCOMPARE(camera.sdk->get_int(h, 0x12345, &value), ErrorNotImplemented);
        // An enumeration cannot be read as an integer, nor an integer as an enumeration, even
        // though both calls deliver a std::int64_t.
        QCOMPARE(camera.sdk->get_int(h, FeatureTriggerMode, &value), ErrorInvalidParameter);
        QCOMPARE(camera.sdk->get_enum(h, FeatureWidth, &value), ErrorInvalidParameter);
        QCOMPARE(camera.sdk->send_command(h, FeatureWidth), ErrorInvalidParameter);
        QCOMPARE(camera.sdk->send_command(h, 0x12345), ErrorNotImplemented);
        double exposure = 0.0;
        QCOMPARE(camera.sdk->get_float(h, FeatureWidth, &exposure), ErrorInvalidParameter);
        QCOMPARE(camera.sdk->get_float(h, FeatureExposureTime, nullptr), ErrorInvalidParameter);
        QCOMPARE(value, std::int64_t(42));
        QCOMPARE(camera.sdk->get_int(h, FeatureWidth, nullptr), ErrorInvalidParameter);
        QCOMPARE(camera.sdk->get_enum(h, FeatureTriggerMode, nullptr), ErrorInvalidParameter);
        QCOMPARE(camera.sdk->is_implemented(h, FeatureWidth, nullptr), ErrorInvalidParameter);

        int other = 0;
        // A non-null pointer that the provider never handed out. An int holds nothing of a device,
        // so the handle has to be recognised as foreign by its address alone.
        DeviceHandle stranger = &other;
        bool implemented = false;
        QCOMPARE(camera.sdk->is_implemented(stranger, FeatureWidth, &implemented), ErrorInvalidHandle);
        QCOMPARE(camera.sdk->get_int(stranger, FeatureWidth, &value), ErrorInvalidHandle);
        QCOMPARE(camera.sdk->set_float(stranger, FeatureGain, 1.0), ErrorInvalidHandle);
        QCOMPARE(camera.sdk->get_enum(stranger, FeatureTriggerMode, &value), ErrorInvalidHandle);
        QCOMPARE(camera.sdk->set_enum(stranger, FeatureTriggerMode, 0), ErrorInvalidHandle);
        QCOMPARE(camera.sdk->send_command(stranger, FeatureAcquisitionStart), ErrorInvalidHandle);
        QCOMPARE(camera.sdk->register_capture_callback(stranger, nullptr, &FrameSink::callback), ErrorInvalidHandle);
        QCOMPARE(camera.sdk->unregister_capture_callback(stranger), ErrorInvalidHandle);
        // A null handle gets the same answer as a foreign one.
        QCOMPARE(camera.sdk->close_device(nullptr), ErrorInvalidHandle);
        // Refusals of the provider's own are not Aravis failures.
        QVERIFY2(log.lines().filter("failed").isEmpty(), qPrintable(log.lines().join('\n')));
    }

    // The four Bayer formats share the frame format PixelBayer8, so a receiver learns the order of
    // the colours only from the filter feature. For Mono8 the -1 is the value the test starts
    // with: the refused read must not change it.
    void colourFromPixelFormat_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("colour");
        QTest::addColumn<qint64>("filter");
        QTest::addColumn<int>("pixel_format");
        QTest::newRow("BayerRG8") << QByteArray("BayerRG8") << true << qint64(ColorFilterBayerRG) << int(PixelBayer8);
        QTest::newRow("BayerGB8") << QByteArray("BayerGB8") << true << qint64(ColorFilterBayerGB) << int(PixelBayer8);
        QTest::newRow("BayerGR8") << QByteArray("BayerGR8") << true << qint64(ColorFilterBayerGR) << int(PixelBayer8);
        QTest::newRow("BayerBG8") << QByteArray("BayerBG8") << true << qint64(ColorFilterBayerBG) << int(PixelBayer8);
        QTest::newRow("Mono8") << QByteArray("Mono8") << false << qint64(-1) << int(PixelMono8);
    }
    // Checks that three answers agree on one pixel format: whether the colour filter exists, which
    // value it has, and how the delivered frames are labelled.
    void colourFromPixelFormat()
    {
        QFETCH(QByteArray, format);
        QFETCH(bool, colour);
        QFETCH(qint64, filter);
        QFETCH(int, pixel_format);

        FrameSink sink; // outlives the camera's stream
        FakeCamera camera("Width=1292 Height=964 PixelFormat=" + format.toStdString());
        QVERIFY(camera.ready());
        bool implemented = !colour;
        QCOMPARE(camera.sdk->is_implemented(camera.handle, FeaturePixelColorFilter, &implemented), Ok);
        QCOMPARE(implemented, colour);
        std::int64_t value = -1;
        QCOMPARE(camera.sdk->get_enum(camera.handle, FeaturePixelColorFilter, &value),
                 colour ? Ok : ErrorNotImplemented);
        QCOMPARE(qint64(value), filter);

        QCOMPARE(camera.sdk->register_capture_callback(camera.handle, &sink, &FrameSink::callback), Ok);
        QCOMPARE(camera.sdk->send_command(camera.handle, FeatureAcquisitionStart), Ok);
        QVERIFY(sink.wait_for(1));
        QCOMPARE(sink.last_record().pixel_format, pixel_format);
        // One byte per pixel for Bayer and Mono8 alike, since a Bayer frame is handed on with one
        // colour sample per pixel and is not converted.
        QCOMPARE(sink.last_record().image_size, 1292 * 964);
    }

    // Frames of a Mono16 camera don't fit the SDK's 8-bit frame record.
    void unsupportedFormatIsNotComplete()
    {
        FrameSink sink; // outlives the camera's stream
        FakeCamera camera("PixelFormat=Mono16");
        QVERIFY(camera.ready());
        QCOMPARE(camera.sdk->register_capture_callback(camera.handle, &sink, &FrameSink::callback), Ok);
        QCOMPARE(camera.sdk->send_command(camera.handle, FeatureAcquisitionStart), Ok);
        QVERIFY(sink.wait_for(1));
        // The frame is still handed to the callback, but with an error status, no buffer and size
        // 0. A receiver therefore has to look at the status before it touches the pixels.
        QVERIFY(sink.last_record().status != Ok);
        QVERIFY(!sink.last_record().image_buf);
        QCOMPARE(sink.last_record().image_size, 0);
    }

    void framesFlowFromStartToStop()
    {
        FrameSink sink; // outlives the camera's stream
        FakeCamera camera;
        QVERIFY(camera.ready());
        QCOMPARE(camera.sdk->register_capture_callback(camera.handle, &sink, &FrameSink::callback), Ok);
        // The fake camera streams as soon as buffers are queued; nothing is
        // handed on before acquisition starts.
        sleep_ms(300);
        // Registering the callback is not enough to get frames; the start command opens the way.
        QCOMPARE(sink.count(), std::uint64_t(0));

        QCOMPARE(camera.sdk->send_command(camera.handle, FeatureAcquisitionStart), Ok);
        QVERIFY(sink.wait_for(3));
        const FrameData record = sink.last_record();
        QCOMPARE(record.status, Ok);
        QCOMPARE(record.user_param, static_cast<void *>(&sink));
        QCOMPARE(record.width, 1292);
        QCOMPARE(record.height, 964);
        QCOMPARE(record.image_size, 1292 * 964);
        QCOMPARE(record.pixel_format, int(PixelMono8));
        QCOMPARE(sink.last_bytes().size(), std::size_t(1292 * 964));

        QCOMPARE(camera.sdk->send_command(camera.handle, FeatureAcquisitionStop), Ok);
        // Taken right after the stop command returns, without a pause, so a frame handed on any
        // later would raise the count and fail the test.
        const std::uint64_t stopped = sink.count();
        sleep_ms(300);
        QCOMPARE(sink.count(), stopped);

        // Start again: frames resume on the same registration.
        QCOMPARE(camera.sdk->send_command(camera.handle, FeatureAcquisitionStart), Ok);
        // The sink's count runs on over the stop, so only a total above the old one proves a new
        // frame.
        QVERIFY(sink.wait_for(stopped + 1));
        // Checks only that the command is accepted while the camera streams, not that it causes a
        // frame.
        QCOMPARE(camera.sdk->send_command(camera.handle, FeatureTriggerSoftware), Ok);
    }

    // A written gain reaches the camera: the fake camera brightens its
    // picture with its raw gain.
    void gainReachesThePicture()
    {
        FrameSink sink; // outlives the camera's stream
        FakeCamera camera;
        QVERIFY(camera.ready());
        // The darkest setting comes first and before the stream starts, so the first frame already
        // shows it.
        QCOMPARE(camera.sdk->set_float(camera.handle, FeatureGain, 0.0), Ok);
        QCOMPARE(camera.sdk->register_capture_callback(camera.handle, &sink, &FrameSink::callback), Ok);
        QCOMPARE(camera.sdk->send_command(camera.handle, FeatureAcquisitionStart), Ok);
        QVERIFY(sink.wait_for(1));
        const double dark = mean_of(sink.last_bytes());

        QCOMPARE(camera.sdk->set_float(camera.handle, FeatureGain, 10.0), Ok);
        // Frames already queued may still carry the old gain.
        const std::uint64_t seen = sink.count();
        // Waits for six more frames, to let those made with the old gain pass before the picture
        // is measured.
        QVERIFY(sink.wait_for(seen + 6));
        const double bright = mean_of(sink.last_bytes());
        // The mean lies on the 8-bit scale from 0 to 255. A dark mean of 40, for example, would
        // have to rise above 90, which small differences between frames do not explain.
        QVERIFY2(bright > dark + 50.0, qPrintable(QStringLiteral("%1 -> %2").arg(dark).arg(bright)));
    }

    // A device has one place for a callback. Removing one when none is set is allowed, a null
    // callback is refused and leaves the place free, and a second registration is refused instead
    // of replacing the first. The frame at the end shows that a registration made after a removal
    // really works.
    void registration()
    {
        FrameSink sink; // outlives the camera's stream
        FakeCamera camera;
        QVERIFY(camera.ready());
        QCOMPARE(camera.sdk->unregister_capture_callback(camera.handle), Ok);
        QCOMPARE(camera.sdk->register_capture_callback(camera.handle, &sink, nullptr), ErrorInvalidParameter);
        QCOMPARE(camera.sdk->register_capture_callback(camera.handle, &sink, &FrameSink::callback), Ok);
        QCOMPARE(camera.sdk->register_capture_callback(camera.handle, &sink, &FrameSink::callback), ErrorBusy);
        QCOMPARE(camera.sdk->unregister_capture_callback(camera.handle), Ok);
        QCOMPARE(camera.sdk->register_capture_callback(camera.handle, &sink, &FrameSink::callback), Ok);
        QCOMPARE(camera.sdk->send_command(camera.handle, FeatureAcquisitionStart), Ok);
        QVERIFY(sink.wait_for(1));
    }

    // After unregister_capture_callback (or close_device, or close_lib)
    // returns, no callback is running or will run, even when one was in
    // progress when it was called.
    void teardownWaitsForTheCallback_data()
    {
        // The number selects the call under test: 0 and 1 act on the device, 2 on the whole
        // library.
        QTest::addColumn<int>("teardown");
        QTest::newRow("unregister") << 0;
        QTest::newRow("close device") << 1;
        QTest::newRow("close library") << 2;
    }
    void teardownWaitsForTheCallback()
    {
        QFETCH(int, teardown);
        FrameSink sink; // outlives the camera's stream
        FakeCamera camera;
        QVERIFY(camera.ready());
        // The delay makes each callback last long enough for the test to find it running and to
        // begin the teardown meanwhile. Without it the wait that this test is about might never
        // take place.
        sink.set_delay(std::chrono::milliseconds(150));
        QCOMPARE(camera.sdk->register_capture_callback(camera.handle, &sink, &FrameSink::callback), Ok);
        QCOMPARE(camera.sdk->send_command(camera.handle, FeatureAcquisitionStart), Ok);
        QTRY_VERIFY_WITH_TIMEOUT(sink.inside(), 20000);

        if (teardown == 0)
            QCOMPARE(camera.sdk->unregister_capture_callback(camera.handle), Ok);
        else if (teardown == 1)
            QCOMPARE(camera.sdk->close_device(camera.handle), Ok);
        else
            QCOMPARE(camera.sdk->close_lib(), Ok);
        // Checked at once after the teardown call: if that call did not wait, the delayed callback
        // would still be inside here.
        QVERIFY(!sink.inside());
        const std::uint64_t after = sink.count();
        QVERIFY(after >= 1);
        sleep_ms(300);
        // The 300 ms are twice the callback's delay, so a callback started late would have had
        // time to be counted.
        QCOMPARE(sink.count(), after);

        if (teardown == 2) {
            // The library may be started again afterwards.
            QCOMPARE(camera.sdk->init_lib(), Ok);
            std::uint32_t count = 0;
            QCOMPARE(camera.sdk->update_device_list(&count, 1000), Ok);
            QCOMPARE(count, 1u);
            bool implemented = false;
            // The handle from before the restart stays invalid even though the same camera is
            // listed again. The restart also gives the FakeCamera destructor a started library to
            // close.
            QCOMPARE(camera.sdk->is_implemented(camera.handle, FeatureWidth, &implemented), ErrorInvalidHandle);
        }
    }

    void libraryIsCounted()
    {
        FakeCamera camera;
        QVERIFY(camera.ready());
        // A second user of the same provider leaves; the first one's device
        // stays open.
        QCOMPARE(camera.sdk->init_lib(), Ok);
        // The count of users goes from 1 to 2 and back to 1. Only the close that brings it to 0
        // may shut the devices.
        QCOMPARE(camera.sdk->close_lib(), Ok);
        std::int64_t width = 0;
        QCOMPARE(camera.sdk->get_int(camera.handle, FeatureWidth, &width), Ok);
        QCOMPARE(width, std::int64_t(1292));

        // So does another provider in the same process.
        {
            // This provider has its own library count and closes its library when the block ends,
            // which must not disturb the first one's open device.
            FakeCamera other("", false);
            QCOMPARE(other.device_count, 1u);
        }
        // Reads the height into the same variable, so the 1292 left from the earlier read could
        // not pass for the answer.
        QCOMPARE(camera.sdk->get_int(camera.handle, FeatureHeight, &width), Ok);
        QCOMPARE(width, std::int64_t(964));
    }

    void throwingCallbackIsContained()
    {
        LogCapture log;
        FrameSink sink; // outlives the camera's stream
        FakeCamera camera;
        QVERIFY(camera.ready());
        QCOMPARE(camera.sdk->register_capture_callback(camera.handle, &sink, &throwing_callback), Ok);
        QCOMPARE(camera.sdk->send_command(camera.handle, FeatureAcquisitionStart), Ok);
        // The second frame is the proof: it can only arrive if the exception from the first
        // callback was caught and the stream went on. An exception that leaves a thread uncaught
        // ends the process.
        QVERIFY(sink.wait_for(2));
        QCOMPARE(camera.sdk->unregister_capture_callback(camera.handle), Ok);
        QVERIFY(log.contains("aravis capture callback threw: boom"));
    }
};

// No widget is made here, so a QCoreApplication is enough. The moc output has to be included below
// because the Q_OBJECT class is defined in a source file, not in a header.
ORV_ARAVIS_TEST_MAIN(TstAravisProvider, QCoreApplication)
#include "tst_aravis_provider.moc"
