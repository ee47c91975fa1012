#pragma once
// The readers take a path, so each input becomes a file of the given name in
// a directory of this process's own (fuzzers may run side by side).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace orv_fuzz {

class InputFile
{
public:
    explicit InputFile(const QString &name) : m_path(dir().filePath(name)) {}

    const QString &path() const { return m_path; }

    void write(const std::uint8_t *data, std::size_t size) const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
            qFatal("fuzz: cannot write the input file %s", qPrintable(m_path));
        }
    }

    // A second file beside the input, e.g. for a save and reload.
    QString sibling(const QString &name) const { return dir().filePath(name); }

private:
    static QDir dir()
    {
        static QTemporaryDir scratch(QDir::tempPath() + "/orv_fuzz_XXXXXX");
        return QDir(scratch.path());
    }

    QString m_path;
};

} // namespace orv_fuzz
