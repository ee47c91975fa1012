#pragma once
// Puts the scripted provider behind every driver created from now on, and
// takes it away again.

#include <scripted_sdk.h>

#include <memory>

namespace panel {

class ScriptedCamera
{
public:
    ScriptedCamera()
        : sdk(std::make_shared<orv_sdk::ScriptedSdk>())
    {
        orv_sdk::set_default_sdk(sdk);
    }
    ~ScriptedCamera() { orv_sdk::set_default_sdk(nullptr); }
    ScriptedCamera(const ScriptedCamera &) = delete;
    ScriptedCamera &operator=(const ScriptedCamera &) = delete;

    std::shared_ptr<orv_sdk::ScriptedSdk> sdk;
};

} // namespace panel
