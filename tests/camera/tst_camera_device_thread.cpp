// The driver's device calls run on one thread of their own: a call that a
// dead link holds (as Aravis holds a GigE Vision call for its retries)
// keeps neither the GUI's event loop nor the loss from going on, and two
// drivers on one provider never call it at once.

#include <camera_sdk.h>
#include <qcamerainterface.h>
#include <virtual_camera/virtual_camera.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using orv_sdk::Status;
using orv_sdk::VirtualCamera;
using orv_sdk::VirtualCameraConfig;

namespace {

VirtualCameraConfig small_camera()
{
    VirtualCameraConfig config;
    config.width = 64;
    config.height = 48;
    config.fps = 25.0;
    config.drift = false;
    config.noise = 0.0;
    return config;
}

// A virtual camera that notes the thread of every call, counts calls in
// flight, and on request holds one kind of call until released (at most
// 20 s), as a link that has gone dead holds it.
class WatchedCamera : public VirtualCamera
{
public:
    enum class Held { none, get_enum, set_enum, set_float };

    WatchedCamera() : VirtualCamera(small_camera()) {}

    void hold(Held what)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = what;
        m_released = false;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }
    bool holding() const { return m_holding; }
    int most_in_flight() const { return m_most_in_flight; }
    std::set<std::thread::id> threads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

    Status update_device_list(std::uint32_t *count, std::uint32_t timeout_ms) override
    {
        return watched(Held::none, [&] { return VirtualCamera::update_device_list(count, timeout_ms); });
    }
    Status open_device(const orv_sdk::OpenParam *param, orv_sdk::DeviceHandle *handle) override
    {
        return watched(Held::none, [&] { return VirtualCamera::open_device(param, handle); });
    }
    Status close_device(orv_sdk::DeviceHandle handle) override
    {
        return watched(Held::none, [&] { return VirtualCamera::close_device(handle); });
    }
    Status send_command(orv_sdk::DeviceHandle handle, orv_sdk::FeatureId feature) override
    {
        return watched(Held::none, [&] { return VirtualCamera::send_command(handle, feature); });
    }
    Status set_enum(orv_sdk::DeviceHandle handle, orv_sdk::FeatureId feature, std::int64_t value) override
    {
        return watched(Held::set_enum, [&] { return VirtualCamera::set_enum(handle, feature, value); });
    }
    Status set_float(orv_sdk::DeviceHandle handle, orv_sdk::FeatureId feature, double value) override
    {
        return watched(Held::set_float, [&] { return VirtualCamera::set_float(handle, feature, value); });
    }
    Status get_float(orv_sdk::DeviceHandle handle, orv_sdk::FeatureId feature, double *value) override
    {
        return watched(Held::none, [&] { return VirtualCamera::get_float(handle, feature, value); });
    }
    Status get_enum(orv_sdk::DeviceHandle handle, orv_sdk::FeatureId feature, std::int64_t *value) override
    {
        return watched(Held::get_enum, [&] { return VirtualCamera::get_enum(handle, feature, value); });
    }
    Status is_connected(orv_sdk::DeviceHandle handle, bool *connected) override
    {
        return watched(Held::none, [&] { return VirtualCamera::is_connected(handle, connected); });
    }

private:
    Status watched(Held kind, const std::function<Status()> &call)
    {
        const int in_flight = ++m_in_flight;
        int most = m_most_in_flight;
        while (in_flight > most && !m_most_in_flight.compare_exchange_weak(most, in_flight)) {
        }
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_threads.insert(std::this_thread::get_id());
            if (kind != Held::none && kind == m_hold) {
                m_hold = Held::none;
                m_holding = true;
                m_wake.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
                m_holding = false;
            }
        }
        const Status status = call();
        --m_in_flight;
        return status;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    Held m_hold = Held::none;
    bool m_released = false;
    std::atomic<bool> m_holding{false};
    std::atomic<int> m_in_flight{0};
    std::atomic<int> m_most_in_flight{0};
    std::set<std::thread::id> m_threads;
};

std::unique_ptr<CameraDH> driver_on(const std::shared_ptr<WatchedCamera> &camera)
{
    orv_sdk::set_default_sdk(camera);
    auto driver = std::make_unique<CameraDH>();
    orv_sdk::set_default_sdk(nullptr);
    return driver;
}

bool open_streaming(CameraDH &driver, bool trigger_on)
{
    if (driver.get_device_count() < 1)
        return false;
    driver.open("", 0);
    driver.set_camera_para(Type_QC_Freerun, 0.0);
    driver.set_trigger_mode_on(trigger_on);
    driver.set_trigger_mode(trig_software);
    driver.start();
    return driver.is_open();
}

} // namespace

Q_DECLARE_METATYPE(WatchedCamera::Held)

class TestCameraDeviceThread : public QObject
{
    Q_OBJECT

private slots:
    // The camera unplugged, then a call that the dead link holds: while it
    // is held the GUI's timers run, the loss is found and said, and the
    // call returns with the camera lost, before the link lets go of it.
    void heldCallBlocksNothing_data()
    {
        QTest::addColumn<WatchedCamera::Held>("held");
        QTest::addColumn<bool>("trigger_mode");
        QTest::addColumn<int>("operation");
        // The trigger's first call reads the trigger source.
        QTest::newRow("software trigger, trigger mode") << WatchedCamera::Held::get_enum << true << 0;
        QTest::newRow("exposure, free run") << WatchedCamera::Held::set_float << false << 1;
        QTest::newRow("gain, free run") << WatchedCamera::Held::set_float << false << 2;
        QTest::newRow("trigger mode on, free run") << WatchedCamera::Held::set_enum << false << 3;
    }
    void heldCallBlocksNothing()
    {
        QFETCH(WatchedCamera::Held, held);
        QFETCH(bool, trigger_mode);
        QFETCH(int, operation);
        auto camera = std::make_shared<WatchedCamera>();
        std::unique_ptr<CameraDH> driver = driver_on(camera);
        // Frames are counted on this thread, as the panel receives them.
        QObject receiver;
        int frames = 0;
        QObject::connect(driver.get(), &CameraDH::sig_image, &receiver, [&] { ++frames; }, Qt::QueuedConnection);
        QVERIFY(open_streaming(*driver, trigger_mode));
        if (trigger_mode)
            driver->send_software_trigger_once();
        QTRY_VERIFY_WITH_TIMEOUT(frames > 0, 20000);

        bool held_when_lost = false;
        int lost = 0;
        QObject::connect(driver->loss_notice(), &CameraLossNotice::sig_camera_lost, driver.get(), [&] {
            ++lost;
            held_when_lost = camera->holding();
        });
        int ticks_while_held = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] { ticks_while_held += camera->holding() ? 1 : 0; });
        ticker.start();

        camera->set_lost(true);
        camera->hold(held);
        switch (operation) {
        case 0:
            driver->send_software_trigger_once();
            break;
        case 1:
            QVERIFY(!driver->set_exp_time(500.0));
            break;
        case 2:
            QVERIFY(!driver->set_gain(3.0));
            break;
        case 3:
            driver->set_trigger_mode_on(true);
            break;
        }
        const bool returned_while_held = camera->holding();
        camera->release();
        QCOMPARE(lost, 1);
        QVERIFY(held_when_lost);
        QVERIFY(returned_while_held);
        QVERIFY(ticks_while_held > 0);
        QVERIFY(!driver->is_open());
        QVERIFY(driver->is_lost());
        // Once the link lets go, the driver closes without a second loss.
        driver.reset();
        QCOMPARE(lost, 1);
    }

    // Every call of two drivers on one provider, from opens to closes and
    // the watch, comes from one thread that is not the GUI's, one at a time.
    void oneThreadPerProvider()
    {
        auto camera = std::make_shared<WatchedCamera>();
        {
            std::unique_ptr<CameraDH> first = driver_on(camera);
            std::unique_ptr<CameraDH> second = driver_on(camera);
            QVERIFY(open_streaming(*first, false));
            // The one device is taken: the second finds it but cannot open it.
            QCOMPARE(second->get_device_count(), 1);
            second->open("", 0);
            QVERIFY(!second->is_open());
            QObject receiver;
            int frames = 0;
            QObject::connect(first.get(), &CameraDH::sig_image, &receiver, [&] { ++frames; }, Qt::QueuedConnection);
            QTRY_VERIFY_WITH_TIMEOUT(frames >= 5, 20000);
            double exposure = 0.0;
            QVERIFY(first->set_exp_time(250.0));
            QVERIFY(first->get_exp_time(exposure));
            QCOMPARE(exposure, 250.0);
            first->close();
            QVERIFY(open_streaming(*second, true));
            second->send_software_trigger_once();
        }
        const std::set<std::thread::id> threads = camera->threads();
        QCOMPARE(threads.size(), std::size_t(1));
        QVERIFY(*threads.begin() != std::this_thread::get_id());
        QCOMPARE(camera->most_in_flight(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCameraDeviceThread)
#include "tst_camera_device_thread.moc"
