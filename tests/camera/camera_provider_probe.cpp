// Prints "devices=<n>" for the process default provider, chosen by the
// environment as a host process would see it.

#include <camera_sdk.h>

#include <cstdio>

int main()
{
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
