// Prints what a host process would get from the environment: with no
// argument, "status=<s> devices=<n>" for the process default provider; with
// "config", the virtual camera's settings.

#include <camera_sdk.h>
#include <virtual_camera/virtual_camera_config.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "config") == 0) {
        const orv_sdk::VirtualCameraConfig c = orv_sdk::VirtualCameraConfig::from_environment();
        std::printf("color=%d filter=%lld fps=%g drift=%d noise=%g source=%s\n", c.color ? 1 : 0,
                    static_cast<long long>(c.color_filter), c.fps, c.drift ? 1 : 0, c.noise,
                    c.source.c_str());
        return 0;
    }
    const auto sdk = orv_sdk::default_sdk();
    if (sdk->init_lib() != orv_sdk::Ok) {
        std::printf("init failed\n");
        return 1;
    }
    std::uint32_t count = 0;
    const orv_sdk::Status status = sdk->update_device_list(&count, 1000);
    std::printf("status=%d devices=%u\n", static_cast<int>(status), count);
    sdk->close_lib();
    return 0;
}
