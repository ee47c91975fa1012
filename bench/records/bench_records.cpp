// Cost of the image conversions for a 1292 x 964 camera frame and a 646 x 482
// display image, and of reading and saving the setting files. Run:
//   build/bin/bench_records
// Saves go through a temporary file and a rename in a scratch directory.

#include <camera_settings_file.h>
#include <ccameraset.h>
#include <ctemplateproperty.h>
#include <h_common_pro.h>
#include <template_files.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Conversions log nothing on these paths except the CV_8UC4 line.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Random content, so no conversion can gain from uniform pixels. The upper bound of randu is
// exclusive, so 8-bit values run from 0 to 254.
cv::Mat frame(int cols, int rows, int type)
{
    cv::Mat m(rows, cols, type);
    cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(255));
    return m;
}

void BM_cvMat2QImage(benchmark::State &state)
{
    const cv::Mat m = frame(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    for (auto _ : state) {
        QImage image = cvMat2QImage(m);
        benchmark::DoNotOptimize(image.constBits());
    }
    // Counts the source's bytes, not the QImage's: a 1292 x 964 CV_8UC3 frame is 3736464 bytes per
    // iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(m.total() * m.elemSize()));
}
BENCHMARK(BM_cvMat2QImage)
    ->ArgNames({"w", "h", "type"})
    ->Args({1292, 964, CV_8UC1})
    ->Args({1292, 964, CV_8UC3})
    ->Args({646, 482, CV_8UC1})
    ->Args({646, 482, CV_8UC3})
    ->Unit(benchmark::kMicrosecond);

void BM_QImage2cvMat_RGB888(benchmark::State &state)
{
    // Made once outside the loop, so only the way back to cv::Mat is timed.
    const QImage image = cvMat2QImage(frame(int(state.range(0)), int(state.range(1)), CV_8UC3));
    for (auto _ : state) {
        cv::Mat m = QImage2cvMat(image);
        benchmark::DoNotOptimize(m.data);
    }
}
BENCHMARK(BM_QImage2cvMat_RGB888)->Args({1292, 964})->Args({646, 482})->Unit(benchmark::kMicrosecond);

// Records differ only in their name, so the file grows steadily with n and the 10 and 1000 rows
// can be compared.
QList<CTemplateProperty> template_list(int n)
{
    QList<CTemplateProperty> list;
    for (int i = 0; i < n; ++i) {
        CTemplateProperty r;
        r.name = "template " + std::to_string(i);
        r.degree_start = 90;
        r.degree_end = 110;
        r.scale_start = 95;
        r.scale_end = 105;
        r.grad_th = 40;
        list.append(r);
    }
    return list;
}

// Times a write and the read of the same file as one figure. The first iteration creates the file,
// the later ones replace it. The directory is removed when `dir` goes out of scope.
void BM_template_list_save_and_read(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/orv_template_setting.xml");
    const QList<CTemplateProperty> list = template_list(int(state.range(0)));
    for (auto _ : state) {
        orv::write_template_pro_list(list, path);
        // Declared inside the loop so that each read starts from an empty list and records can't
        // pile up over the iterations.
        QList<CTemplateProperty> read;
        orv::read_template_pro_list(read, path);
        benchmark::DoNotOptimize(read.size());
    }
}
BENCHMARK(BM_template_list_save_and_read)->ArgName("templates")->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_sys_set_save_and_read(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sys_setting.xml");
    CCameraSet set;
    for (auto _ : state) {
        // Reads back into the object it has just written, so each iteration saves what the one
        // before it loaded.
        orv::write_sys_set(set, path);
        orv::read_sys_set(set, path);
    }
}
BENCHMARK(BM_sys_set_save_and_read)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Installed before any benchmark runs, so that printing messages doesn't enter the timings. It
    // drops warnings too: to see what the file functions report, take this line out.
    qInstallMessageHandler(quiet);
    // Takes the library's own flags out of argc and argv, so it has to come before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
