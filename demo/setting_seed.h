#pragma once
// Prepares the panel's "setting" directory beside the application the first
// time: the directory itself, a starter template list with a few named slots
// to learn into, the bitmap of its first slot (the board's fiducial, so that
// a search works at once), and the camera settings with their defaults. A
// file that is already there is never touched.

#include <QString>
#include <QStringList>

struct SeedResult
{
    bool ok = false;
    QStringList created; // file names written now
    QString error;       // why it failed
};

SeedResult seed_setting_dir(const QString &app_dir);

// The files the demo provides when they are missing, by name.
QStringList starter_file_names();
// The bitmaps of the starter list, written only together with that list: a
// list of the user's own never gets a bitmap it did not learn.
QStringList starter_bitmap_names();
