// The soak run. Usage: orv_soak [seconds] [busy-ms]
// The camera runs at ORV_VIRTUAL_FPS (200, its highest rate, unless set).

#include <counting_sdk.h>
#include <frame_soak.h>
#include <plugin_panel.h>

#include <provider_config.h>

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

// Memory may rise while caches fill in the first quarter of the run; after
// that it has to stay within this much.
constexpr double kFlatMiB = 32.0;

// Takes a byte count and divides as double, so fractions of a MiB survive: 1572864 bytes give 1.5.
double mib(std::uint64_t bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char *argv[])
{
    // A rate the caller has set wins; only an unset or empty variable is filled in. The report
    // reads the same variable again.
    if (qEnvironmentVariableIsEmpty("ORV_VIRTUAL_FPS"))
        qputenv("ORV_VIRTUAL_FPS", "200");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Text that is not a number converts to 0, so a bad duration ends in the usage message, while
    // a bad busy time counts as 0 ms and is accepted.
    const double seconds = args.size() > 1 ? args[1].toDouble() : 60.0;
    const int busy_ms = args.size() > 2 ? args[2].toInt() : 20;
    if (seconds <= 0 || busy_ms < 0) {
        std::fprintf(stderr, "usage: orv_soak [seconds] [busy-ms]\n");
        return 2;
    }

    // The counting wrapper becomes the default before the panel is made, so a panel that asks for
    // the default SDK gets the one whose frames are counted.
    auto sdk = std::make_shared<CountingSdk>(orv_sdk::make_configured_sdk());
    orv_sdk::set_default_sdk(sdk);
    std::unique_ptr<QWidget> panel(orv_test::make_panel());
    if (!panel) {
        std::fprintf(stderr, "orv_soak: the panel plug-in did not load\n");
        return 1;
    }
    SoakFigures f;
    {
        // The inner scope ends the soak object before the panel it was given is destroyed.
        FrameSoak soak(panel.get(), *sdk);
        f = soak.run(seconds, busy_ms);
    }
    panel.reset();
    orv_sdk::set_default_sdk(nullptr);

    std::printf("soak: %.1f s, camera at %s frames/s, GUI busy %d ms per event round\n", f.seconds,
                qgetenv("ORV_VIRTUAL_FPS").constData(), busy_ms);
    std::printf("frames delivered     %llu (%.1f/s)\n", qulonglong(f.delivered), f.delivered / f.seconds);
    std::printf("frame calls run      %llu\n", qulonglong(f.slot_calls));
    std::printf("frames shown         %llu (%.1f/s)\n", qulonglong(f.shown), f.shown / f.seconds);
    std::printf("frame calls waiting  at most %llu, %llu at the end\n", qulonglong(f.max_waiting),
                qulonglong(f.final_waiting));
    std::printf("resident memory      start %.1f MiB, warm %.1f MiB, peak %.1f MiB, final %.1f MiB\n",
                mib(f.rss_start), mib(f.rss_warm), mib(f.rss_peak), mib(f.rss_final));
    std::printf("largest display delay %.1f ms\n", f.max_delay_ms);

    // A warm figure of 0 leaves nothing to compare with, so the memory check then passes. With 100
    // MiB warm, a peak of 132 MiB passes and 133 MiB fails.
    const bool flat = f.rss_warm == 0 || mib(f.rss_peak) <= mib(f.rss_warm) + kFlatMiB;
    // A run without a single delivered frame fails too; otherwise a camera that never started
    // would pass with all counts at zero.
    const bool complete = f.delivered > 0 && f.unshown == 0 && f.slot_calls == f.delivered;
    if (!flat)
        std::printf("FAIL: memory grew by %.1f MiB after warm-up\n", mib(f.rss_peak) - mib(f.rss_warm));
    if (!complete)
        std::printf("FAIL: %llu frames never reached the display\n", qulonglong(f.unshown));
    return flat && complete ? 0 : 1;
}
