#pragma once
// Prepares the panel's "setting" directory beside the application the first
// time: the directory itself, a starter template list with a few named slots
// to learn into, and the camera settings with their defaults. A file that is
// already there is never touched.

#include <QString>
#include <QStringList>

struct SeedResult
{
    bool ok = false;
    QStringList created; // file names written now
    QString error;       // why it failed
};

SeedResult seed_setting_dir(const QString &app_dir);

// The files the demo provides, by name.
QStringList starter_file_names();
