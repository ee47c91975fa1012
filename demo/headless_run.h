#pragma once
// The demo's unattended options: press the camera open button, search a
// template in every frame, save a screenshot of the window after a number
// of shown frames, quit after a time. Reports the exit status through
// finished().

#include "demo_options.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class FrameWatcher;
class QWidget;

class HeadlessRun : public QObject
{
    Q_OBJECT

public:
    // `window` is grabbed for the screenshot, `panel` is the Q_OrvCtrl inside
    // it; `watcher` counts its frames.
    HeadlessRun(const DemoOptions &options, QWidget *window, QWidget *panel, FrameWatcher *watcher,
                QObject *parent = nullptr);

    // Starts the timers and, with --auto-open and --learning-page, presses
    // the open button and opens the learning page once the event loop runs;
    // with --search, selects the row and ticks the window's "search every
    // frame" box (object name search_every_frame). With --zoom and
    // --instances, zooms and opens the instance table at the first frame.
    void start();

signals:
    // 0 on success; 1 when the screenshot could not be taken or written, the
    // open button is missing, or the learning page cannot be opened.
    void finished(int exit_code);

private:
    void open_camera();
    void start_searching();
    void show_learning_page();
    void zoom_and_list();
    bool save_screenshots();
    void on_frame(int frames);
    void on_time_up();

    DemoOptions m_options;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_panel;
    FrameWatcher *m_watcher;
    QTimer m_quit_timer;
    bool m_done = false;
    bool m_zoomed = false;
};
