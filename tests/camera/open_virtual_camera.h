#pragma once
// A virtual camera with its library and device open and a FrameSink
// registered, on a small, quiet, steady sensor unless the test asks otherwise.

#include "frame_sink.h"

#include <virtual_camera/virtual_camera.h>

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace orv_test {

struct OpenCamera {
    explicit OpenCamera(orv_sdk::VirtualCameraConfig config = quiet())
        : cam(config)
    {
        const orv_sdk::OpenParam param{"1", orv_sdk::OpenByIndex, orv_sdk::AccessExclusive};
        if (cam.init_lib() == orv_sdk::Ok && cam.open_device(&param, &handle) == orv_sdk::Ok)
            cam.register_capture_callback(handle, &sink, &FrameSink::callback);
    }
    static orv_sdk::VirtualCameraConfig quiet()
    {
        orv_sdk::VirtualCameraConfig config;
        config.width = 160;
        config.height = 120;
        config.fps = 100.0;
        config.drift = false;
        config.noise = 0.0;
        return config;
    }
    double mean_of_frame(std::uint64_t after)
    {
        if (!sink.wait_for(after))
            return -1.0;
        const std::vector<std::uint8_t> bytes = sink.last_bytes();
        return cv::mean(cv::Mat(1, static_cast<int>(bytes.size()), CV_8UC1,
                                const_cast<std::uint8_t *>(bytes.data())))[0];
    }

    FrameSink sink; // outlives the camera, whose thread calls it
    orv_sdk::VirtualCamera cam;
    orv_sdk::DeviceHandle handle = nullptr;
};

} // namespace orv_test
