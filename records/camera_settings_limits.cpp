/*
 * Checks a camera settings record in place, logs each value it objects to and returns false if
 * there was one. Display size and reconnect time are replaced by usable values, while the mode and
 * filter fields are only reported and keep what they held.
 */
#include "camera_settings_limits.h"

#include <orv_log.h>

#include <QDebug>
#include <QString>

namespace orv {

namespace {

// `count` is exclusive: with a count of 2, the values 0 and 1 pass and 2 is logged as outside
// 0..1.
bool in_range(std::int32_t value, std::int32_t count, const char *key)
{
    if (value >= 0 && value < count)
        return true;
    qCDebug(orv_log_panel).noquote() << QStringLiteral("sys_setting.xml %1 %2 out of range 0..%3, kept")
                                            .arg(QLatin1String(key)).arg(value).arg(count - 1);
    return false;
}

} // namespace

bool keep_camera_settings_in_range(CCameraSet &set)
{
    const CCameraSet defaults;
    bool ok = true;
    // Multiplied before the sides are bounded, hence 64 bits: 65536 x 65536 is 2^32, too large for
    // 32.
    const std::int64_t area = std::int64_t(set.cam_show_w) * set.cam_show_h;
    if (set.cam_show_w <= 0 || set.cam_show_h <= 0 || set.cam_show_w > kMaxShowSide || set.cam_show_h > kMaxShowSide
        || area > kMaxShowPixels) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("display size %1 x %2 unusable, using %3 x %4")
                                                .arg(set.cam_show_w).arg(set.cam_show_h)
                                                .arg(defaults.cam_show_w).arg(defaults.cam_show_h);
        // Both sides are replaced even if one was fine, so the pair stays consistent.
        set.cam_show_w = defaults.cam_show_w;
        set.cam_show_h = defaults.cam_show_h;
        ok = false;
    }
    // The call stands before `&& ok`, so an earlier failure does not short-circuit it and every
    // bad field gets its log line.
    ok = in_range(set.triger_mode_on, 2, "triger_mode_on") && ok;
    ok = in_range(set.cam_mode, kTriggerModeCount, "cam_mode") && ok;
    ok = in_range(set.filter_type, kFilterTypeCount, "filter_type") && ok;
    if (set.reconnect_ms < 0) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("sys_setting.xml reconnect_ms %1 unusable, using %2")
                                                .arg(set.reconnect_ms).arg(defaults.reconnect_ms);
        set.reconnect_ms = defaults.reconnect_ms;
        ok = false;
    } else if (set.reconnect_ms > 0 && set.reconnect_ms < kMinReconnectMs) {
        // Zero matches neither branch and is kept as it is; only a positive value below the
        // minimum is raised to it.
        qCDebug(orv_log_panel).noquote() << QStringLiteral("sys_setting.xml reconnect_ms %1 below %2, using %2")
                                                .arg(set.reconnect_ms).arg(kMinReconnectMs);
        set.reconnect_ms = kMinReconnectMs;
        ok = false;
    }
    return ok;
}

} // namespace orv
