#pragma once
// The demo's window: the panel in the middle, its debug lines in a pane
// below, and a status bar with the mouse position and the last search
// result the panel reports, and the "search every frame" switch with the
// rate it achieves.

#include <QMainWindow>
#include <QPoint>
#include <QVariantList>

class ElidedLabel;
class FrameSearch;
class LogPane;
class QCheckBox;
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
    // Whether the panel's sig_search_done(bool, QVariantList) did.
    bool search_connected() const { return m_search_connected; }
    QCheckBox *search_every_frame() const { return m_every_frame; }

public slots:
    void show_mouse_position(const QPoint &pt);
    void show_frame_count(int frames);
    void show_search_result(bool found, const QVariantList &matches);

private:
    void show_search_rate(double per_second);

    QWidget *m_panel;
    LogPane *m_log;
    QLabel *m_position;
    QLabel *m_frames;
    ElidedLabel *m_result;
    QCheckBox *m_every_frame;
    QLabel *m_rate;
    FrameSearch *m_frame_search;
    bool m_mouse_connected = false;
    bool m_search_connected = false;
};
