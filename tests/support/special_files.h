#pragma once
// Files that are not regular files, put where a reader expects one, and a
// watchdog for readers that would block on them forever.

#include <QFile>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orv_test {

enum class SpecialFile { Fifo, LinkToFifo, Directory, LinkToDevice };

inline const char *special_file_name(SpecialFile kind)
{
    switch (kind) {
    case SpecialFile::Fifo: return "a FIFO";
    case SpecialFile::LinkToFifo: return "a link to a FIFO";
    case SpecialFile::Directory: return "a directory";
    case SpecialFile::LinkToDevice: return "a link to a character device";
    }
    return "";
}

// Makes `path` one of these; false when the platform has no such thing.
inline bool make_special_file(SpecialFile kind, const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    const QByteArray fifo = name + ".fifo";
    switch (kind) {
    case SpecialFile::Fifo: return ::mkfifo(name.constData(), 0600) == 0;
    case SpecialFile::LinkToFifo:
        return ::mkfifo(fifo.constData(), 0600) == 0 && ::symlink(fifo.constData(), name.constData()) == 0;
    case SpecialFile::Directory: return ::mkdir(name.constData(), 0700) == 0;
    case SpecialFile::LinkToDevice: return ::symlink("/dev/zero", name.constData()) == 0;
    }
    return false;
#else
    Q_UNUSED(kind)
    Q_UNUSED(path)
    return false;
#endif
}

// Runs `read`; true when it returns within a few seconds. A reader stuck
// opening the FIFO at `path` (or `path`.fifo) is released by opening its
// other end, so that a failing test still ends.
inline bool returns_promptly(const std::function<void()> &read, const QString &path)
{
    std::future<void> done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return true;
#ifdef Q_OS_UNIX
    for (const QByteArray &name : {QFile::encodeName(path), QFile::encodeName(path) + ".fifo"}) {
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
#endif
    done.wait();
    return false;
}

} // namespace orv_test

Q_DECLARE_METATYPE(orv_test::SpecialFile)
