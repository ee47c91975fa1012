/*
 * Turns the environment setting into a provider object. The name is parsed once into a cached
 * kind, and each call of make_configured_sdk then builds a fresh object of that kind, so callers
 * share the choice but not the provider.
 */
#include "provider_config.h"

#include "null_sdk.h"
#include "virtual_camera/virtual_camera.h"
#include "virtual_camera/virtual_rig.h"
#ifdef ORV_HAVE_ARAVIS
#include "aravis/aravis_sdk.h"
#endif

#include <orv_log.h>

#include <QString>

namespace orv_sdk {

bool parse_provider_name(const std::string &name, ProviderKind &kind)
{
    if (name.empty() || name == "virtual")
        kind = ProviderKind::Virtual;
    else if (name == "aravis")
        kind = ProviderKind::Aravis;
    else if (name == "none")
        kind = ProviderKind::None;
    else
        return false;
    return true;
}

ProviderKind configured_provider()
{
    // A function-local static is initialised once even with concurrent first callers, so later
    // changes to the variable have no effect.
    static const ProviderKind kind = [] {
        const QByteArray value = qgetenv("ORV_CAMERA");
        // Preset because a failed parse leaves it as it is.
        ProviderKind parsed = ProviderKind::Virtual;
        if (!parse_provider_name(value.toStdString(), parsed))
            qCDebug(orv_log_camera).noquote() << QStringLiteral("ORV_CAMERA=%1 unknown, using the virtual camera")
                                          .arg(QString::fromLocal8Bit(value));
        return parsed;
    }();
    return kind;
}

std::shared_ptr<CameraSdk> make_configured_sdk()
{
    switch (configured_provider()) {
    case ProviderKind::Virtual: {
        const VirtualCameraConfig config = VirtualCameraConfig::from_environment();
        // One device needs no rig around it.
        if (config.devices > 1)
            return std::make_shared<VirtualRig>(config);
        return std::make_shared<VirtualCamera>(config);
    }
    case ProviderKind::Aravis:
#ifdef ORV_HAVE_ARAVIS
        return make_aravis_sdk();
#else
        qCDebug(orv_log_camera).noquote() << QStringLiteral("Aravis is not built in, no camera");
        return std::make_shared<NullSdk>();
#endif
    case ProviderKind::None:
        // Leaves the switch for the shared fallback below.
        break;
    }
    return std::make_shared<NullSdk>();
}

} // namespace orv_sdk
