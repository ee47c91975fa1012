#pragma once
// Puts what a save wrote on the disk before the save reports done: the
// content of an open file before it is renamed into place (a rename that a
// crash keeps must not name a file whose content the crash lost), and a
// directory's names after a rename or removal (a change reported done must
// not come undone when the system itself crashes).

#include <QFileDevice>
#include <QString>

namespace orv {

// Flushes Qt's buffer and asks the system to write the file through. False
// when either step fails; a file system that cannot sync counts as done.
bool sync_file(QFileDevice &file);

// Asks the system to write the directory's entries through. False when the
// directory cannot be opened or the sync fails; where directories cannot be
// synced (a file system that refuses, or a system without the call) it
// counts as done.
bool sync_directory(const QString &dir);

} // namespace orv
