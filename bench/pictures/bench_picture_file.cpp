// The picture reader's cost on the pictures the panel reads, and what the
// header check saves on a hostile one. Run:
//   build/bin/bench_picture_file
// "decoded_MB" is the size of the picture each decode returns.

#include "bad_pictures.h"

#include <picture_file.h>

#include <opencv2/imgcodecs.hpp>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

QByteArray encoded(const char *ext, int cols, int rows, int type)
{
    cv::Mat m(rows, cols, type);
    cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(255));
    std::vector<uchar> bytes;
    cv::imencode(ext, m, bytes);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

void report(benchmark::State &state, const cv::Mat &m)
{
    state.counters["decoded_MB"] = double(m.total() * m.elemSize()) / (1024.0 * 1024.0);
}

void BM_read_picture(benchmark::State &state, const QByteArray &bytes, orv::PictureColour colour)
{
    cv::Mat last;
    for (auto _ : state) {
        const orv::PictureRead read = orv::decode_picture(bytes, orv::kAnyPictureFormat, colour);
        benchmark::DoNotOptimize(read.image.data);
        last = read.image;
    }
    report(state, last);
}
BENCHMARK_CAPTURE(BM_read_picture, template_bmp_64x40, encoded(".bmp", 64, 40, CV_8UC1), orv::PictureColour::Grey)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_read_picture, camera_png_1292x964, encoded(".png", 1292, 964, CV_8UC3),
                  orv::PictureColour::Colour)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_read_picture, rle_bmp_bomb_30000x30000, orv_test::rle_bmp_bomb(), orv::PictureColour::Grey)
    ->Unit(benchmark::kMicrosecond);

// What the bomb cost before the header check: OpenCV unpacks it whole.
void BM_imdecode_rle_bmp_bomb(benchmark::State &state)
{
    const QByteArray bytes = orv_test::rle_bmp_bomb();
    cv::Mat last;
    for (auto _ : state) {
        last = cv::imdecode(cv::Mat(1, bytes.size(), CV_8UC1, const_cast<char *>(bytes.constData())),
                            cv::IMREAD_GRAYSCALE);
        benchmark::DoNotOptimize(last.data);
    }
    report(state, last);
}
BENCHMARK(BM_imdecode_rle_bmp_bomb)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
