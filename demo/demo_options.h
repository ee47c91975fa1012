#pragma once
// Command line of the demo host.

#include <QString>
#include <QStringList>

struct DemoOptions
{
    QString plugin_file;   // --plugin-file: load exactly this file instead of searching
    QString screenshot;    // --screenshot: PNG written once `frames` frames were shown
    int frames = 5;        // --frames
    double quit_after = 0; // --quit-after: seconds, 0 runs until the window closes
    bool auto_open = false; // --auto-open: press the panel's camera open button
    bool learning_page = false; // --learning-page: open the learning page of the first template
    int search_row = -1;   // --search: select this template row and search every frame
    int zoom_notches = 0;  // --zoom: wheel notches over the picture's centre, the pointer left there
    bool instances = false; // --instances: open the instance table; the screenshot takes it too
    bool help = false;
    bool version = false;   // --version
};

// Fills `options` from the arguments (the program name first). On a bad
// argument returns false and puts the reason into `error`. `help_text`
// receives the usage text in either case.
bool parse_demo_options(const QStringList &arguments, DemoOptions &options,
                        QString &error, QString &help_text);

// Seconds that a screenshot run waits for its frames when no --quit-after is
// given, so that a headless run without a camera ends instead of hanging.
constexpr double kScreenshotDefaultTimeout = 60.0;
