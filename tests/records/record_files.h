#pragma once
// Small file helpers for the record tests: a scratch "setting" directory and
// whole-file reads and writes that bypass the code under test.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <storage_document.h>

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace record_files {

// An application directory with its "setting" directory, removed afterwards.
class SettingDir
{
public:
    SettingDir() { QDir(m_app.path()).mkdir(QStringLiteral("setting")); }
    bool isValid() const { return m_app.isValid(); }
    QString app() const { return m_app.path(); }
    QString setting() const { return m_app.path() + QStringLiteral("/setting"); }
    QString file(const QString &name) const { return setting() + QLatin1Char('/') + name; }
    // What the directory holds, so a test sees leftover temporary files.
    QStringList entries() const
    {
        return QDir(setting()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private:
    QTemporaryDir m_app;
};

inline bool write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray read_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray storage(const QByteArray &body)
{
    return QByteArrayLiteral("<?xml version=\"1.0\"?>\n<opencv_storage>\n") + body
        + QByteArrayLiteral("</opencv_storage>\n");
}

// The keys of a map node in the order the file holds them.
inline QStringList keys_in_order(const cv::FileNode &node)
{
    QStringList keys;
    for (const std::string &key : node.keys())
        keys.append(QString::fromStdString(key));
    return keys;
}

} // namespace record_files
