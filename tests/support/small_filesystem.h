#pragma once
// A real full disk: a small tmpfs mounted over a scratch directory (or over
// a directory the test names), which a test fills to the last byte. Needs root on Linux; elsewhere, or without
// the right, `mounted()` is false with the reason in `why_not()`. The mount
// lives in a mount namespace of the process's own where one can be made, so
// that it goes away with the process whatever happens.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#endif

namespace orv_test {

class SmallFilesystem
{
public:
    explicit SmallFilesystem(qint64 bytes, const QString &mount_point = QString())
        : m_path(mount_point.isEmpty() ? m_scratch.path() : mount_point)
    {
#ifdef Q_OS_LINUX
        if (::geteuid() != 0) {
            m_why_not = QStringLiteral("not root: a tmpfs cannot be mounted");
            return;
        }
        static const bool private_mounts = ::unshare(CLONE_NEWNS) == 0
            && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        Q_UNUSED(private_mounts)
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0) {
            m_why_not = QStringLiteral("mount tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
#else
        Q_UNUSED(bytes)
        m_why_not = QStringLiteral("tmpfs mounts are a Linux test");
#endif
    }
    ~SmallFilesystem()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
#endif
    }
    SmallFilesystem(const SmallFilesystem &) = delete;
    SmallFilesystem &operator=(const SmallFilesystem &) = delete;

    bool mounted() const { return m_mounted; }
    QString why_not() const { return m_why_not; }
    QString path() const { return m_path; }
    // The file fill() makes, to leave out of a test's view of the files.
    static QString filler_name() { return QStringLiteral(".filler"); }

    // Takes every free byte with one file; true when the disk is then full.
    bool fill()
    {
        QFile filler(filler_path());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
        return true;
    }
    bool make_room() { return QFile::remove(filler_path()); }
    // Mounts it again read-only, as a write-protected medium or share.
    bool make_read_only()
    {
#ifdef Q_OS_LINUX
        return m_mounted
            && ::mount(nullptr, QFile::encodeName(m_path).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
#else
        return false;
#endif
    }

private:
    QString filler_path() const { return m_path + QLatin1Char('/') + filler_name(); }

    QTemporaryDir m_scratch;
    QString m_path;
    bool m_mounted = false;
    QString m_why_not;
};

} // namespace orv_test
