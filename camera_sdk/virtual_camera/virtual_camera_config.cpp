/*
 * Builds the virtual camera's settings from the struct's defaults and the process environment.
 * Each reader takes a variable's name and a field by reference, and writes the field just when the
 * text is acceptable, so an unset or rejected variable leaves the default standing. Rejected text
 * goes to the camera log; the caller gets no error.
 */
#include "virtual_camera_config.h"

#include <orv_log.h>

#include <QByteArray>
#include <QString>

#include <cmath>

namespace orv_sdk {

namespace {

void log_ignored(const char *name, const QByteArray &value)
{
    qCDebug(orv_log_camera).noquote() << QStringLiteral("%1=%2 ignored")
                              .arg(QLatin1String(name), QString::fromLocal8Bit(value));
}

// The match is case-sensitive: "on" counts, "ON" is logged and ignored.
void read_flag(const char *name, bool &flag)
{
    if (!qEnvironmentVariableIsSet(name))
        return;
    const QByteArray value = qgetenv(name).trimmed();
    if (value == "1" || value == "true" || value == "on")
        flag = true;
    else if (value == "0" || value == "false" || value == "off")
        flag = false;
    else
        log_ignored(name, value);
}

// `whole`: a whole number only.
void read_number(const char *name, double low, double high, double &number, bool whole = false)
{
    if (!qEnvironmentVariableIsSet(name))
        return;
    const QByteArray value = qgetenv(name).trimmed();
    bool ok = false;
    const double parsed = value.toDouble(&ok);
    // NaN fails the range comparisons and is refused like bad text; with `whole`, 2.5 fails
    // because its floor is 2.
    if (ok && parsed >= low && parsed <= high && (!whole || parsed == std::floor(parsed)))
        number = parsed;
    else
        log_ignored(name, value);
}

void read_layout(const char *name, std::int64_t &filter)
{
    if (!qEnvironmentVariableIsSet(name))
        return;
    const QByteArray value = qgetenv(name).trimmed().toUpper();
    if (value == "RG")
        filter = ColorFilterBayerRG;
    else if (value == "GB")
        filter = ColorFilterBayerGB;
    else if (value == "GR")
        filter = ColorFilterBayerGR;
    else if (value == "BG")
        filter = ColorFilterBayerBG;
    else
        log_ignored(name, value);
}

} // namespace

VirtualCameraConfig VirtualCameraConfig::from_environment()
{
    // The static runs the lambda once, on the first call, even when several threads arrive
    // together; later changes to the environment have no effect.
    static const VirtualCameraConfig config = [] {
        VirtualCameraConfig c;
        read_flag("ORV_VIRTUAL_COLOR", c.color);
        read_layout("ORV_VIRTUAL_BAYER", c.color_filter);
        read_number("ORV_VIRTUAL_FPS", 0.1, 200.0, c.fps);
        read_flag("ORV_VIRTUAL_DRIFT", c.drift);
        read_number("ORV_VIRTUAL_NOISE", 0.0, 50.0, c.noise);
        c.source = qgetenv("ORV_VIRTUAL_SOURCE").toStdString();
        // read_number works on doubles; `whole` and the range 1 to 16 make the cast back to int
        // exact.
        double devices = c.devices;
        read_number("ORV_VIRTUAL_DEVICES", 1, 16, devices, true);
        c.devices = static_cast<int>(devices);
        return c;
    }();
    return config;
}

} // namespace orv_sdk
