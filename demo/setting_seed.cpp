#include "setting_seed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>
#include <QTemporaryFile>

// The starter files are a resource of a static library, which the linker
// keeps only when something names it.
static void init_starter_resources()
{
    Q_INIT_RESOURCE(starter);
}

namespace {

// Writes the resource into a temporary file beside `target`, then renames it
// into place; the rename never replaces a file, so a user's file (or one a
// second demo started at the same moment wrote) wins.
bool copy_without_replacing(const QString &resource, const QString &target, bool &created,
                            QString &error)
{
    created = false;
    if (QFile::exists(target))
        return true;
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(resource);
        return false;
    }
    QTemporaryFile staging(target + QStringLiteral(".XXXXXX"));
    if (!staging.open() || staging.write(source.readAll()) != source.size() || !staging.flush()) {
        error = QStringLiteral("cannot write %1: %2").arg(staging.fileName(), staging.errorString());
        return false;
    }
    staging.close();
    // A temporary file is private to its owner; the settings are not.
    staging.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                           | QFileDevice::ReadOther);
    if (QFile::rename(staging.fileName(), target)) {
        staging.setAutoRemove(false);
        created = true;
        return true;
    }
    if (QFile::exists(target))
        return true;
    error = QStringLiteral("cannot create %1").arg(target);
    return false;
}

} // namespace

QStringList starter_file_names()
{
    return {QStringLiteral("orv_template_setting.xml"), QStringLiteral("sys_setting.xml")};
}

QStringList starter_bitmap_names()
{
    return {QStringLiteral("0.bmp")};
}

QString demo_setting_dir(const QString &app_dir, const QString &installed_plugin_dir, const QString &plugin_file,
                         bool *per_user)
{
    if (per_user)
        *per_user = false;
    const QString named = qEnvironmentVariable("ORV_SETTING_DIR");
    if (!named.isEmpty())
        return QDir::fromNativeSeparators(named);
    const QString installed = QDir::isAbsolutePath(installed_plugin_dir)
                                  ? installed_plugin_dir
                                  : app_dir + QLatin1Char('/') + installed_plugin_dir;
    const bool is_installed = !installed_plugin_dir.isEmpty() && !plugin_file.isEmpty()
                              && QFileInfo(QFileInfo(plugin_file).absolutePath()).canonicalFilePath()
                                     == QFileInfo(installed).canonicalFilePath();
    if (!is_installed)
        return app_dir + QStringLiteral("/setting");
    if (per_user)
        *per_user = true;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/setting");
}

SeedResult seed_setting_dir(const QString &dir)
{
    init_starter_resources();
    SeedResult result;
    if (!QDir().mkpath(dir)) {
        result.error = QStringLiteral("cannot create the directory %1").arg(dir);
        return result;
    }
    QStringList names = starter_file_names();
    if (!QFile::exists(dir + QStringLiteral("/orv_template_setting.xml")))
        names += starter_bitmap_names();
    for (const QString &name : qAsConst(names)) {
        bool created = false;
        if (!copy_without_replacing(QStringLiteral(":/starter/") + name,
                                    dir + QLatin1Char('/') + name, created, result.error))
            return result;
        if (created)
            result.created << name;
    }
    result.ok = true;
    return result;
}
