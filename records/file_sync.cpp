#include "file_sync.h"

#include "storage_document.h"

#include <QFile>

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace orv {

namespace {

#ifndef Q_OS_WIN
// File systems that keep no separate state to sync answer with these.
bool cannot_sync(int error)
{
    return error == EINVAL || error == ENOTSUP;
}
#endif

} // namespace

bool sync_file(QFileDevice &file)
{
    if (!file.flush())
        return false;
    const int fd = file.handle();
    if (fd < 0 || save_fault_strikes(SaveFault::AtSync))
        return false;
#ifdef Q_OS_WIN
    return ::_commit(fd) == 0;
#else
    return ::fsync(fd) == 0 || cannot_sync(errno);
#endif
}

bool sync_directory(const QString &dir)
{
    if (save_fault_strikes(SaveFault::AtSync))
        return false;
#ifdef Q_OS_WIN
    // NTFS keeps a rename in its own journal; a directory has no handle to sync.
    Q_UNUSED(dir)
    return true;
#else
    int flags = O_RDONLY | O_CLOEXEC;
#ifdef O_DIRECTORY
    flags |= O_DIRECTORY;
#endif
    const int fd = ::open(QFile::encodeName(dir).constData(), flags);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || cannot_sync(errno);
    ::close(fd);
    return synced;
#endif
}

} // namespace orv
