// CameraDH's capture callback fed arbitrary frame records through the
// scripted provider's synchronous delivery.
//
// Input: a sensor (grey or colour, width and height as signed bytes, the
// payload size the camera claims), then frame records: status, width,
// height, pixel format, a null-buffer flag, and a payload whose length is
// the record's image size. The buffer always holds image_size bytes, as
// a camera SDK guarantees; everything else may disagree with the sensor.
//
// Whatever arrives, the driver copies nothing past a buffer's end, counts
// only frames it accepts, and a frame it hands on has the sensor's geometry.

#include "frame_input.h"
#include "fuzz_check.h"
#include "quiet_log.h"

#include <camera_sdk.h>
#include <qcamerainterface.h>
#include <scripted_sdk.h>

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kMaxPayload = 64 * 64 * 3 + 64;

struct Sensor {
    bool colour;
    std::int64_t width;
    std::int64_t height;
};

Sensor read_sensor(orv_fuzz::ByteStream &in, orv_sdk::ScriptedSdk &sdk)
{
    const std::uint8_t flags = in.u8();
    Sensor s{(flags & 1) != 0, std::int8_t(in.u8()), std::int8_t(in.u8())};
    if (s.colour) {
        sdk.configure_colour(s.width, s.height, std::int64_t(flags >> 1) % 6);
        sdk.set_int(orv_sdk::FeaturePayloadSize, std::int16_t(in.u16()));
    } else {
        sdk.configure_grey(s.width, s.height);
    }
    return s;
}

orv_sdk::FrameData read_record(orv_fuzz::ByteStream &in, std::vector<std::uint8_t> &payload)
{
    orv_sdk::FrameData record{};
    const std::uint8_t status = in.u8();
    record.status = status < 200 ? 0 : std::int32_t(status) - 228;
    record.width = in.u8() < 240 ? std::int8_t(in.u8()) : in.i32();
    record.height = in.u8() < 240 ? std::int8_t(in.u8()) : in.i32();
    record.pixel_format = in.u8() % 3;
    const bool null_buffer = in.u8() == 0xff;
    payload = in.bytes(in.u16() % kMaxPayload);
    record.image_size = null_buffer ? in.i32() : std::int32_t(payload.size());
    record.image_buf = null_buffer ? nullptr : payload.data();
    return record;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    orv_fuzz::quiet_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const auto sdk = std::make_shared<orv_sdk::ScriptedSdk>();
    sdk->clear_calls();
    orv_fuzz::ByteStream in(data, size);
    const Sensor sensor = read_sensor(in, *sdk);
    orv_sdk::set_default_sdk(sdk);

    CameraDH cam;
    cam.open("192.168.0.50", 0);
    if (!sdk->has_callback())
        return 0;

    std::uint64_t seen = 0;
    std::vector<std::uint8_t> payload;
    while (!in.at_end()) {
        const orv_sdk::FrameData record = read_record(in, payload);
        const std::uint64_t before = cam.frame_count();
        sdk->deliver_record(record);
        const std::uint64_t after = cam.frame_count();
        FUZZ_CHECK(after == before || after == before + 1);
        if (record.status != 0 || (record.image_buf == nullptr && record.image_size != 0))
            FUZZ_CHECK(after == before);

        cv::Mat shown;
        if (cam.copy_frame_if_new(shown, seen)) {
            FUZZ_CHECK(after == before + 1 && seen == after);
            FUZZ_CHECK(shown.cols == sensor.width && shown.rows == sensor.height);
            FUZZ_CHECK(shown.type() == (sensor.colour ? CV_8UC3 : CV_8UC1));
        } else {
            FUZZ_CHECK(after == before);
        }
    }
    return 0;
}
