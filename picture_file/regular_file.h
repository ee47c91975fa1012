#pragma once
// Opens a file for reading only when it is a regular file, after links are
// followed. A FIFO, a device or a socket in place of a setting file or a
// picture would block the reader, or never end; it is refused before any
// read, and the open itself never waits for a writer.

#include "orv_picture_file_export.h"

#include <QFile>
#include <QString>

namespace orv {

enum class RegularOpen { Opened, Missing, NotRegular, CannotOpen };

// Opens `file` (its name is `path`) read-only when `path` names a regular
// file; `file` stays closed otherwise.
ORV_PICTURE_FILE_EXPORT RegularOpen open_regular_file(const QString &path, QFile &file);

} // namespace orv
