#pragma once
// Files that are not regular files, put where a reader expects one, and a
// watchdog for readers that would block on them forever.

#include <QFile>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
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

// For readers that must run on this thread (the panel's start): from
// another thread, a few seconds on, releases any reader still blocked on
// the FIFO at `path` and notes that it had to. A reader that opened it
// without blocking, or never opened it, leaves nothing to release.
class FifoWatchdog
{
public:
    explicit FifoWatchdog(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_done_cv.wait_for(lock, std::chrono::seconds(3), [this] { return m_done; }))
                return;
#ifdef Q_OS_UNIX
            // Opening the writing end without blocking succeeds only while
            // a reader holds the other end open.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                m_released = true;
                ::close(fd);
            }
#endif
        });
    }
    ~FifoWatchdog() { finish(); }

    // Call once the reader returned; true when it never blocked.
    bool finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_done_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return !m_released;
    }

private:
    QByteArray m_path;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_done_cv;
    bool m_done = false;
    bool m_released = false;
};

} // namespace orv_test

Q_DECLARE_METATYPE(orv_test::SpecialFile)
