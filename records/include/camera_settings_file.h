#pragma once
// sys_setting.xml: reading and saving the camera settings record.

#include "ccameraset.h"
#include "q_orvrecords_export.h"

#include <QString>
#include <QtGlobal>

namespace orv {

// A settings record is about half a kilobyte; a far larger file is refused
// before it is read, let alone parsed.
constexpr qint64 kMaxSettingsFileSize = qint64(64) * 1024;

// Loads `set` from the file; logs "read_sys_set ok\n" and returns true, or
// logs "read_sys_set open error\n" and leaves `set` unchanged when the file
// cannot be opened, is larger than kMaxSettingsFileSize or is not a valid
// storage document.
Q_ORVRECORDS_EXPORT bool read_sys_set(CCameraSet &set, const QString &path);

// Replaces the file with `set` in one step; logs "write_sys_set ok\n", or
// "write_sys_set open error\n" with the old file left intact. Never creates
// the directory.
Q_ORVRECORDS_EXPORT bool write_sys_set(const CCameraSet &set, const QString &path);

} // namespace orv
