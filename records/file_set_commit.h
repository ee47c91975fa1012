#pragma once
// Replaces or removes several files of one directory as one change, so that
// a reader never has to make sense of some files new and others old.
//
// Every new content is first saved beside its file as "<name>.new", every
// byte of it on the disk (save_file). A journal naming the files is saved
// next, the same way; while it exists the change counts
// as unfinished. Each file is then moved to "<name>.old" and its new content
// moved into place. Removing the journal completes the change; the ".old"
// copies are dropped afterwards. A failure before the journal leaves every
// file untouched; a failure after it puts every file back from its ".old"
// copy. If putting back fails too, or the process dies halfway, the journal
// stays and recover_file_set puts the files back on the next call; until
// then each old content is still on disk, under its own name or as ".old".
// Recovery touches only the files the owner's rule names (and their ".new"
// and ".old" forms): a journal naming any other file, or larger than
// kMaxJournalSize, is refused and kept, and nothing is changed. Once no
// journal is left, ".new" and ".old" files of those names left by a crash
// are removed.
// The directory is synced after the journal is saved, after the renames
// and after the journal's removal, so that this holds after a crash of the
// system itself too: a change reported done is on disk. A sync that fails
// before the renames leaves every file as it was; one after the journal's
// removal reports the change failed with the new files in place and their
// ".old" copies kept (a crash may yet bring the journal back).

#include "q_orvrecords_export.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace orv {

// Far above the journal of any edit of a full template list.
constexpr qint64 kMaxJournalSize = qint64(1024) * 1024;

// Whether a file name inside the directory is one the change set owns.
using OwnedFile = std::function<bool(const QString &name)>;

struct FileChange {
    QString name;                    // a file name inside the directory
    std::optional<QByteArray> bytes; // the new content; none removes the file
};

// Applies all changes or none. True when done; false, with the files as
// they were (or recoverable as above), otherwise, also when a change names
// a file `owned` refuses or one that is there but not a regular file. A
// journal left by an earlier change is recovered first; if that fails
// nothing is changed. `failed`, when given, receives the name of the file
// whose step failed (the journal's for the journal and the recovery).
Q_ORVRECORDS_EXPORT bool commit_file_set(const QString &dir, const QString &journal_name,
                                         const std::vector<FileChange> &changes, const OwnedFile &owned,
                                         QString *failed = nullptr);

// Puts back the files of an unfinished change. True when no journal is left
// (also when there was none). False, with `why` set, when the journal is
// refused or cannot be applied; it is then kept.
Q_ORVRECORDS_EXPORT bool recover_file_set(const QString &dir, const QString &journal_name,
                                          const OwnedFile &owned, QString *why = nullptr);

} // namespace orv
