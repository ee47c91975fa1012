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

#include <file_bytes.h>
#include <storage_document.h>

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace record_files {

// Texts at the edges of what a setting file keeps, as rows of the columns
// "text" (UTF-8) and "storable": whether the writer saves it, and so the
// reader gets it back as it was.
inline void add_text_edge_rows()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("storable");
    const QByteArray cjk("\xe5\xbd\xa2"); // one character, three bytes
    QTest::newRow("4095 bytes") << QByteArray(4095, 'n') << true;
    QTest::newRow("4096 bytes") << QByteArray(4096, 'n') << false;
    QTest::newRow("4095 bytes of markup") << QByteArray(4095, '&') << true;
    QTest::newRow("1365 Chinese characters, 4095 bytes") << cjk.repeated(1365) << true;
    QTest::newRow("1366 Chinese characters, 4098 bytes") << cjk.repeated(1366) << false;
    QTest::newRow("a lone double quote") << QByteArray("\"") << false;
    QTest::newRow("wrapped in double quotes") << QByteArray("\"part\"") << false;
    QTest::newRow("opening with a double quote") << QByteArray("\"part") << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("tab, line feed, carriage return") << QByteArray("a\tb\nc\rd") << true;
    QTest::newRow("a control character") << QByteArray("a\x01" "b") << false;
    QTest::newRow("a NUL byte") << QByteArray("a\0b", 3) << false;
    QTest::newRow("not UTF-8") << QByteArray("\xff\xfe") << false;
    QTest::newRow("U+FFFE") << QByteArray("\xef\xbf\xbe") << false;
}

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
