#pragma once
// The demo's window: the panel in the middle, its debug lines in a pane
// below, and a status bar with the mouse position the panel reports.

#include <QMainWindow>
#include <QPoint>

class LogPane;
class QLabel;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Takes `panel` (a Q_OrvCtrl made by the plug-in) as its central widget.
    // The demo does not link the widget library, so the panel's signal is
    // connected by its signature.
    MainWindow(QWidget *panel, const QString &plugin_file, QWidget *parent = nullptr);

    LogPane *log_pane() const { return m_log; }
    QWidget *panel() const { return m_panel; }
    // Whether the panel's sig_mouse_mose(QPoint) reached the status bar.
    bool mouse_connected() const { return m_mouse_connected; }

public slots:
    void show_mouse_position(const QPoint &pt);
    void show_frame_count(int frames);

private:
    QWidget *m_panel;
    LogPane *m_log;
    QLabel *m_position;
    QLabel *m_frames;
    bool m_mouse_connected = false;
};
