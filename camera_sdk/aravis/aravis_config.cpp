/*
 * Turns two texts, normally from the environment, into the interfaces and feature settings for the
 * Aravis provider. The environment reader only fetches the texts and tells unset from set; the
 * parser does all checking and never fails, falling back to the defaults of AravisConfig.
 */
#include "aravis/aravis_config.h"

#include "aravis/aravis_interface_names.h"

#include <orv_log.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace orv_sdk {

AravisConfig parse_aravis_config(const char *interfaces, const char *features)
{
    AravisConfig config;
    if (features)
        config.features = QString::fromUtf8(features).trimmed().toStdString();
    if (!interfaces)
        return config;

    // Gathered apart from the default so that a usable name replaces "Fake" instead of joining it:
    // " GigEVision, Foo ,GigEVision" gives GigEVision alone.
    std::vector<std::string> chosen;
    const QStringList names = QString::fromUtf8(interfaces).split(QLatin1Char(','));
    for (const QString &raw : names) {
        const std::string name = raw.trimmed().toStdString();
        if (name.empty())
            continue;
        if (!is_aravis_interface_name(name)) {
            qCDebug(orv_log_camera).noquote() << QStringLiteral("aravis interface unknown: %1").arg(QString::fromStdString(name));
            continue;
        }
        if (std::find(chosen.begin(), chosen.end(), name) != chosen.end()) {
            qCDebug(orv_log_camera).noquote() << QStringLiteral("aravis interface repeated: %1").arg(QString::fromStdString(name));
            continue;
        }
        chosen.push_back(name);
    }
    if (!chosen.empty())
        config.interfaces = std::move(chosen);
    return config;
}

AravisConfig aravis_config_from_environment()
{
    const QByteArray interfaces = qgetenv("ORV_ARAVIS_INTERFACES");
    const QByteArray features = qgetenv("ORV_ARAVIS_FEATURES");
    // An unset variable comes back as an empty array whose constData is not null, so whether it is
    // set has to be asked separately.
    return parse_aravis_config(qEnvironmentVariableIsSet("ORV_ARAVIS_INTERFACES") ? interfaces.constData() : nullptr,
                               qEnvironmentVariableIsSet("ORV_ARAVIS_FEATURES") ? features.constData() : nullptr);
}

} // namespace orv_sdk
