// What opening the virtual camera on a folder of large pictures costs: the
// folder read with the decoded-pixel budget, and without one (every picture
// up to the count limit, as before the budget). Run:
//   build/bin/bench_source_folder
// The folder: 101 JPEG pictures of 4000 x 3000, made once in a scratch
// directory. "pictures" is how many were read.

#include <virtual_camera/source_images.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <limits>

namespace {

const QTemporaryDir &large_picture_folder()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        cv::Mat picture(3000, 4000, CV_8UC3);
        cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(255));
        cv::GaussianBlur(picture, picture, cv::Size(0, 0), 3); // a photograph's size on disk, not noise's
        for (int i = 0; i < 101; ++i)
            cv::imwrite(QDir(dir.path()).filePath(QStringLiteral("%1.jpg").arg(i, 3, 10, QLatin1Char('0'))).toStdString(),
                        picture);
        return true;
    }();
    (void)made;
    return dir;
}

void BM_source_folder(benchmark::State &state, std::size_t budget)
{
    const std::string folder = large_picture_folder().path().toStdString();
    std::size_t read = 0;
    for (auto _ : state) {
        const std::vector<cv::Mat> images = orv_sdk::load_source_images(folder, 1292, 964, 100, budget);
        read = images.size();
        benchmark::DoNotOptimize(images.data());
    }
    state.counters["pictures"] = double(read);
}

} // namespace

BENCHMARK_CAPTURE(BM_source_folder, with_the_pixel_budget, orv_sdk::kMaxSourcePixels)
    ->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_source_folder, without_a_budget, std::numeric_limits<std::size_t>::max())
    ->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
