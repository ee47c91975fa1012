// Prints what a host process would get from the environment: with no
// argument, "status=<s> devices=<n>" for the process default provider; with
// "config", the virtual camera's settings and the devices the default
// provider lists.

#include <camera_sdk.h>
#include <virtual_camera/virtual_camera_config.h>

#include <cstdio>
#include <cstring>

namespace {

// -1 when the library does not start.
int listed_devices(orv_sdk::Status &status)
{
    const auto sdk = orv_sdk::default_sdk();
    if (sdk->init_lib() != orv_sdk::Ok)
        return -1;
    std::uint32_t count = 0;
    status = sdk->update_device_list(&count, 1000);
    sdk->close_lib();
    return static_cast<int>(count);
}

} // namespace

int main(int argc, char **argv)
{
    orv_sdk::Status status = orv_sdk::Ok;
    if (argc > 1 && std::strcmp(argv[1], "config") == 0) {
        const orv_sdk::VirtualCameraConfig c = orv_sdk::VirtualCameraConfig::from_environment();
        std::printf("color=%d filter=%lld fps=%g drift=%d noise=%g source=%s devices=%d listed=%d\n",
                    c.color ? 1 : 0, static_cast<long long>(c.color_filter), c.fps, c.drift ? 1 : 0, c.noise,
                    c.source.c_str(), c.devices, listed_devices(status));
        return 0;
    }
    const int count = listed_devices(status);
    if (count < 0) {
        std::printf("init failed\n");
        return 1;
    }
    std::printf("status=%d devices=%d\n", static_cast<int>(status), count);
    return 0;
}
