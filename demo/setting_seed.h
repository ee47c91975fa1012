#pragma once
// Where the demo keeps the panel's files, and their preparation the first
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

// The directory that ORV_SETTING_DIR names; else, for a demo installed
// with its plug-in (`plugin_file` lies in `installed_plugin_dir`, relative
// to `app_dir` or absolute), where <prefix>/bin is no place to write,
// "setting" in the user's own data directory; else "setting" beside the
// demo, as the panel itself keeps it. `per_user` tells the second case.
QString demo_setting_dir(const QString &app_dir, const QString &installed_plugin_dir, const QString &plugin_file,
                         bool *per_user = nullptr);

// Prepares the setting directory `dir`.
SeedResult seed_setting_dir(const QString &dir);

// The files the demo provides when they are missing, by name.
QStringList starter_file_names();
// The bitmaps of the starter list, written only together with that list: a
// list of the user's own never gets a bitmap it did not learn.
QStringList starter_bitmap_names();
