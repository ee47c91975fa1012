/*
 * Builds the paths of the setting files, all under the one directory that setting_dir picks, so an
 * override moves the list, journal, bitmaps and masks together. The disk is not touched.
 */
#include "setting_paths.h"

#include <QDir>
#include <QtGlobal>

namespace orv {

QString setting_dir(const QString &app_dir)
{
    // A non-empty variable wins over app_dir. Its trailing slash goes because the callers append
    // their own: "/data/set/" gives "/data/set", then "/data/set/3.bmp".
    const QString named = QDir::fromNativeSeparators(qEnvironmentVariable(kSettingDirVariable));
    if (!named.isEmpty())
        return named.endsWith(QLatin1Char('/')) ? named.left(named.size() - 1) : named;
    return app_dir + QStringLiteral("/setting");
}

QString sys_setting_path(const QString &app_dir)
{
    return setting_dir(app_dir) + QStringLiteral("/sys_setting.xml");
}

QString template_list_path(const QString &app_dir)
{
    return setting_dir(app_dir) + QStringLiteral("/orv_template_setting.xml");
}

QString template_journal_path(const QString &app_dir)
{
    return setting_dir(app_dir) + QStringLiteral("/orv_template_setting.journal");
}

QString template_bitmap_path(const QString &app_dir, int index)
{
    return setting_dir(app_dir) + QLatin1Char('/') + QString::number(index) + QStringLiteral(".bmp");
}

QString template_mask_path(const QString &app_dir, int index)
{
    return setting_dir(app_dir) + QLatin1Char('/') + QString::number(index) + QStringLiteral("_mask.png");
}

} // namespace orv
