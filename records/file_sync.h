#pragma once
// Puts the written content of an open file on the disk before the caller
// renames it into place: a rename that a crash keeps must not name a file
// whose content the crash lost.

#include <QFileDevice>

namespace orv {

// Flushes Qt's buffer and asks the system to write the file through. False
// when either step fails; a file system that cannot sync counts as done.
bool sync_file(QFileDevice &file);

} // namespace orv
