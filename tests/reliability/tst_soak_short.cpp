// The fast camera into a busy panel for a few seconds. Only what holds on
// any machine is asserted: the frame calls waiting for the GUI thread and
// the memory stay under fixed bounds, every frame call runs, and the last
// frame reaches the display. ThreadSanitizer runs this too (frame-path).

#include "counting_sdk.h"
#include "frame_soak.h"
#include "plugin_panel.h"

#include <provider_config.h>

#include <QtTest>

#include <memory>

namespace {

// At 200 frames a second and 20 ms busy rounds a round queues a handful of
// calls; a queue that does not drain passes this within a second.
constexpr std::uint64_t kMaxWaiting = 150;
// Far above what a frame-sized buffer per round could add, far below what
// keeping every frame (1.2 MB each) would.
constexpr std::uint64_t kMaxGrowth = 64ull << 20;

} // namespace

class SoakShortTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("ORV_VIRTUAL_FPS", "200");
        m_sdk = std::make_shared<CountingSdk>(orv_sdk::make_configured_sdk());
        orv_sdk::set_default_sdk(m_sdk);
    }

    void cleanupTestCase() { orv_sdk::set_default_sdk(nullptr); }

    void fast_camera_into_busy_panel()
    {
        std::unique_ptr<QWidget> panel(orv_test::make_panel());
        QVERIFY(panel);
        SoakFigures f;
        {
            FrameSoak soak(panel.get(), *m_sdk);
            f = soak.run(3.0, 20);
        }
        qInfo("delivered %llu, calls %llu, shown %llu, max waiting %llu, rss %llu -> %llu (peak %llu) KiB",
              qulonglong(f.delivered), qulonglong(f.slot_calls), qulonglong(f.shown),
              qulonglong(f.max_waiting), qulonglong(f.rss_warm >> 10), qulonglong(f.rss_final >> 10),
              qulonglong(f.rss_peak >> 10));

        QVERIFY2(f.delivered > 0, "the camera delivered no frame");
        QVERIFY(f.shown > 0);
        QCOMPARE(f.slot_calls, f.delivered);
        QVERIFY(f.shown <= f.slot_calls);
        QCOMPARE(f.unshown, std::uint64_t(0));
        QVERIFY2(f.max_waiting <= kMaxWaiting, qPrintable(QString::number(f.max_waiting)));
        if (f.rss_warm == 0)
            QSKIP("no memory figure on this platform");
        QVERIFY2(f.rss_peak <= f.rss_warm + kMaxGrowth, qPrintable(QString::number(f.rss_peak - f.rss_warm)));
        QVERIFY2(f.rss_final <= f.rss_warm + kMaxGrowth, qPrintable(QString::number(f.rss_final)));
    }

private:
    std::shared_ptr<CountingSdk> m_sdk;
};

QTEST_MAIN(SoakShortTest)
#include "tst_soak_short.moc"
