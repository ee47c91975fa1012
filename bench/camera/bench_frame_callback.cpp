// Per-frame cost of CameraDH's capture callback on a 1292 x 964 sensor,
// grey and Bayer colour, beside a plain memcpy of the same raw frame, and the
// heap allocations per frame; and the cost of one virtual-camera frame. Run:
//   build/bin/bench_frame_callback
// The summary after the table gives callback / memcpy for both sensors.

#include "allocation_counter.h"

#include <camera_sdk.h>
#include <qcamerainterface.h>
#include <scripted_sdk.h>

#include <QCoreApplication>

#include <virtual_camera/virtual_camera.h>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1292;
constexpr int kHeight = 964;
constexpr std::size_t kBytes = std::size_t(kWidth) * kHeight;

std::vector<std::uint8_t> raw_picture()
{
    std::vector<std::uint8_t> bytes(kBytes);
    for (std::size_t i = 0; i < kBytes; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 31 + i / kWidth * 7) & 0xff);
    return bytes;
}

// An opened driver on the scripted provider; frames go in through the
// provider's synchronous delivery, as the SDK's thread would call.
struct OpenDriver {
    explicit OpenDriver(bool colour)
    {
        if (colour)
            sdk->configure_colour(kWidth, kHeight, orv_sdk::ColorFilterBayerRG);
        else
            sdk->configure_grey(kWidth, kHeight);
        orv_sdk::set_default_sdk(sdk);
        cam = std::make_unique<CameraDH>();
        orv_sdk::set_default_sdk(nullptr);
        cam->open("192.168.0.10", 0);
        record.status = orv_sdk::Ok;
        record.image_buf = bytes.data();
        record.image_size = static_cast<std::int32_t>(bytes.size());
        record.width = kWidth;
        record.height = kHeight;
        record.pixel_format = colour ? orv_sdk::PixelBayer8 : orv_sdk::PixelMono8;
    }

    std::shared_ptr<orv_sdk::ScriptedSdk> sdk = std::make_shared<orv_sdk::ScriptedSdk>();
    std::unique_ptr<CameraDH> cam;
    std::vector<std::uint8_t> bytes = raw_picture();
    orv_sdk::FrameData record{};
};

void callback(benchmark::State &state, bool colour)
{
    OpenDriver driver(colour);
    driver.sdk->deliver_record(driver.record); // warm-up: first-use allocations
    std::size_t allocations = 0;
    for (auto _ : state) {
        orv_bench::AllocationScope scope;
        driver.sdk->deliver_record(driver.record);
        allocations += scope.count();
    }
    if (driver.cam->frame_count() != static_cast<std::uint64_t>(state.iterations()) + 1)
        state.SkipWithError("frames were dropped");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBytes));
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void BM_callback_grey(benchmark::State &state) { callback(state, false); }
void BM_callback_colour(benchmark::State &state) { callback(state, true); }

void BM_memcpy_frame(benchmark::State &state)
{
    const std::vector<std::uint8_t> src = raw_picture();
    std::vector<std::uint8_t> dst(kBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBytes));
}

// One software-triggered frame of the virtual camera at the default sensor,
// noise and drift: the cost of making a frame, plus the thread hand-off.
struct TriggeredFrames {
    static void callback(orv_sdk::FrameData *frame)
    {
        auto *self = static_cast<TriggeredFrames *>(frame->user_param);
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            ++self->count;
        }
        self->arrived.notify_one();
    }
    std::mutex mutex;
    std::condition_variable arrived;
    std::uint64_t count = 0;
};

void virtual_frame(benchmark::State &state, bool colour)
{
    orv_sdk::VirtualCameraConfig config;
    config.color = colour;
    orv_sdk::VirtualCamera cam(config);
    TriggeredFrames frames;
    const orv_sdk::OpenParam param{"1", orv_sdk::OpenByIndex, orv_sdk::AccessExclusive};
    orv_sdk::DeviceHandle handle = nullptr;
    cam.init_lib();
    if (cam.open_device(&param, &handle) != orv_sdk::Ok) {
        state.SkipWithError("virtual camera did not open");
        return;
    }
    cam.register_capture_callback(handle, &frames, &TriggeredFrames::callback);
    cam.set_enum(handle, orv_sdk::FeatureTriggerMode, orv_sdk::TriggerModeOn);
    cam.send_command(handle, orv_sdk::FeatureAcquisitionStart);
    std::size_t allocations = 0;
    std::uint64_t expected = 0;
    for (auto _ : state) {
        orv_bench::AllocationScope scope;
        cam.send_command(handle, orv_sdk::FeatureTriggerSoftware);
        std::unique_lock<std::mutex> lock(frames.mutex);
        ++expected;
        frames.arrived.wait(lock, [&] { return frames.count >= expected; });
        allocations += scope.count();
    }
    cam.close_lib();
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void BM_virtual_camera_frame_grey(benchmark::State &state) { virtual_frame(state, false); }
void BM_virtual_camera_frame_colour(benchmark::State &state) { virtual_frame(state, true); }

BENCHMARK(BM_memcpy_frame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_callback_grey)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_callback_colour)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_virtual_camera_frame_grey)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_virtual_camera_frame_colour)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Prints the table as usual and keeps each run's time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter()
        : ConsoleReporter(OO_Tabular)
    {
    }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // One figure per benchmark: the single run, or the median of repetitions.
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                times[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void print_ratios() const
    {
        const auto base = times.find("BM_memcpy_frame/real_time");
        if (base == times.end())
            return;
        for (const char *name : {"BM_callback_grey/real_time", "BM_callback_colour/real_time"}) {
            const auto it = times.find(name);
            if (it != times.end())
                std::printf("%-30s %10.1f us  = %5.2f x memcpy (%.1f us)\n", name, it->second,
                            it->second / base->second, base->second);
        }
    }

private:
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The driver's debug lines would break up the table.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    benchmark::Initialize(&argc, argv);
    {
        // A zero below means nothing only if the counter sees allocations at all.
        orv_bench::AllocationScope probe;
        delete new std::vector<int>(8);
        if (probe.count() == 0)
            std::printf("warning: allocation counting is not active in this build\n");
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
