#pragma once
// A CameraDH bound to a scripted provider, with its debug lines collected.

#include "log_capture.h"

#include <camera_sdk.h>
#include <qcamerainterface.h>
#include <scripted_sdk.h>

#include <functional>
#include <memory>

namespace orv_test {

struct Driver {
    // `script` runs before the driver is made, so that it can script the
    // library start.
    explicit Driver(const std::function<void(orv_sdk::ScriptedSdk &)> &script = {})
    {
        if (script)
            script(*sdk);
        orv_sdk::set_default_sdk(sdk);
        cam = std::make_unique<CameraDH>();
        orv_sdk::set_default_sdk(nullptr);
    }
    // Opens the camera, then forgets the calls and lines of the opening.
    void open_clean()
    {
        cam->open("192.168.0.10", 0);
        sdk->clear_calls();
        log.clear();
    }

    LogCapture log;
    std::shared_ptr<orv_sdk::ScriptedSdk> sdk = std::make_shared<orv_sdk::ScriptedSdk>();
    std::unique_ptr<CameraDH> cam;
};

} // namespace orv_test
