#include "regular_file.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orv {

RegularOpen open_regular_file(const QString &path, QFile &file)
{
    const QFileInfo info(path); // follows links
    if (!info.exists())
        return RegularOpen::Missing;
    if (!info.isFile())
        return RegularOpen::NotRegular;
#ifdef Q_OS_UNIX
    // The name may be swapped for a FIFO between the check and the open:
    // opened without blocking, the file is checked again by its descriptor.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return RegularOpen::CannotOpen;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return RegularOpen::NotRegular;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return RegularOpen::CannotOpen;
    }
    return RegularOpen::Opened;
#else
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly) ? RegularOpen::Opened : RegularOpen::CannotOpen;
#endif
}

} // namespace orv
