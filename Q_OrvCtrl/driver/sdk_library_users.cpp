#include "sdk_library_users.h"

#include <map>
#include <mutex>

namespace orv {

namespace {

struct Users {
    std::mutex mutex;
    // Entries exist only while counted, and a counted provider is kept alive
    // by its drivers: a freed address is never found here.
    std::map<const orv_sdk::CameraSdk *, int> count;
};

Users &users()
{
    static Users u;
    return u;
}

} // namespace

orv_sdk::Status acquire_sdk_library(orv_sdk::CameraSdk &sdk)
{
    Users &u = users();
    std::lock_guard<std::mutex> lock(u.mutex);
    const auto it = u.count.find(&sdk);
    if (it != u.count.end()) {
        ++it->second;
        return orv_sdk::Ok;
    }
    const orv_sdk::Status status = sdk.init_lib();
    if (status == orv_sdk::Ok)
        u.count.emplace(&sdk, 1);
    return status;
}

orv_sdk::Status release_sdk_library(orv_sdk::CameraSdk &sdk)
{
    Users &u = users();
    std::lock_guard<std::mutex> lock(u.mutex);
    const auto it = u.count.find(&sdk);
    if (it == u.count.end())
        return orv_sdk::ErrorNotInitialised;
    if (--it->second > 0)
        return orv_sdk::Ok;
    u.count.erase(it);
    return sdk.close_lib();
}

} // namespace orv
