// A template bitmap from any bytes, down the search and open path: read as
// one grey channel, then converted for display. What loads is 8-bit grey
// and converts pixel for pixel; what does not load is an empty matrix.

#include "fuzz_check.h"
#include "input_file.h"
#include "quiet_log.h"

#include <h_common_pro.h>
#include <template_files.h>

#include <QImage>
#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    orv_fuzz::quiet_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const orv_fuzz::InputFile input("0.bmp");
    input.write(data, size);

    const cv::Mat img = orv::read_template_img(input.path());
    if (img.empty())
        return 0;
    FUZZ_CHECK(img.type() == CV_8UC1);

    const QImage shown = cvMat2QImage(img);
    FUZZ_CHECK(shown.format() == QImage::Format_Indexed8);
    FUZZ_CHECK(shown.width() == img.cols && shown.height() == img.rows);
    for (int r = 0; r < img.rows; ++r)
        FUZZ_CHECK(std::memcmp(shown.constScanLine(r), img.ptr(r), std::size_t(img.cols)) == 0);
    return 0;
}
