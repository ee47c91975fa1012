#pragma once
// Replaces or removes several files of one directory as one change, so that
// a reader never has to make sense of some files new and others old.
//
// Every new content is first saved beside its file as "<name>.new". A
// journal naming the files is saved next; while it exists the change counts
// as unfinished. Each file is then moved to "<name>.old" and its new content
// moved into place. Removing the journal completes the change; the ".old"
// copies are dropped afterwards. A failure before the journal leaves every
// file untouched; a failure after it puts every file back from its ".old"
// copy. If putting back fails too, or the process dies halfway, the journal
// stays and recover_file_set puts the files back on the next call; until
// then each old content is still on disk, under its own name or as ".old".
// Directories are not synced: after a crash of the operating system itself
// this holds only as far as the file system keeps the order of renames.

#include "q_orvrecords_export.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

struct FileChange {
    QString name;                    // a file name inside the directory
    std::optional<QByteArray> bytes; // the new content; none removes the file
};

// Applies all changes or none. True when done; false, with the files as
// they were (or recoverable as above), otherwise. A journal left by an
// earlier change is recovered first; if that fails nothing is changed.
Q_ORVRECORDS_EXPORT bool commit_file_set(const QString &dir, const QString &journal_name,
                                         const std::vector<FileChange> &changes);

// Puts back the files of an unfinished change. True when no journal is left
// (also when there was none).
Q_ORVRECORDS_EXPORT bool recover_file_set(const QString &dir, const QString &journal_name);

} // namespace orv
