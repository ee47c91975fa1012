#pragma once

// A file's whole content, or nothing when it cannot be read: the tests
// compare files byte for byte before and after what they provoke.

#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
