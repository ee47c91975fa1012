#include "camera_settings_file.h"

#include "storage_document.h"

#include <orv_log.h>

#include <QCoreApplication>

namespace orv {

bool read_sys_set(CCameraSet &set, const QString &path)
{
    // Filled completely before it replaces `set`, so a document that fails
    // halfway leaves the caller's record as it was.
    CCameraSet loaded = set;
    if (!read_storage(path, [&loaded](cv::FileStorage &fs) { loaded.read(fs); }, kMaxSettingsFileSize)) {
        qCDebug(orv_log_panel).noquote() << QCoreApplication::translate("Q_OrvCtrl", "read_sys_set open error\n");
        return false;
    }
    set = loaded;
    qCDebug(orv_log_panel).noquote() << QCoreApplication::translate("Q_OrvCtrl", "read_sys_set ok\n");
    return true;
}

bool write_sys_set(const CCameraSet &set, const QString &path)
{
    if (!write_storage(path, [&set](cv::FileStorage &fs) { set.write(fs); })) {
        qCDebug(orv_log_panel).noquote() << QCoreApplication::translate("Q_OrvCtrl", "write_sys_set open error\n");
        return false;
    }
    qCDebug(orv_log_panel).noquote() << QCoreApplication::translate("Q_OrvCtrl", "write_sys_set ok\n");
    return true;
}

} // namespace orv
