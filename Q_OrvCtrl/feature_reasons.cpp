/*
 * Joins a mode's name, a full-width colon and a reason into one text, with both functions taking
 * the name from a single table.
 */
#include "feature_reasons.h"

namespace orv {

namespace {

struct ModeWords
{
    const char *name;
    const char *missing;
};

// Indexed by cen_type.
constexpr ModeWords kModes[] = {
    {"形状", ""},
    {"质量", ""},
    {"双L", "未找到两个不共边的L形角"},
    {"单L", "未找到两条相交直边"},
    {"H点", "未找到由横杠相连的两条平行杠"},
    {"交点", "未找到两条相交的直线"},
};

QString mode_name(int cen_type)
{
    // The bound follows the table's size, so a number outside it, such as 7, is shown as digits
    // instead of indexing past the end.
    if (cen_type < 0 || cen_type >= int(sizeof kModes / sizeof kModes[0]))
        return QString::number(cen_type);
    return QString::fromUtf8(kModes[cen_type].name);
}

} // namespace

QString feature_missing_text(int cen_type)
{
    // Types 0 and 1 have a name but an empty reason in the table, so they get the general text, as
    // unknown numbers do.
    const QString missing = cen_type >= 2 && cen_type <= 5 ? QString::fromUtf8(kModes[cen_type].missing)
                                                         : QString::fromUtf8("无此定位方式");
    return mode_name(cen_type) + QString::fromUtf8("：") + missing;
}

QString feature_not_measured_text(int cen_type)
{
    return mode_name(cen_type) + QString::fromUtf8("：图像中未能测量特征");
}

} // namespace orv
