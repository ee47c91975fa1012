#include "main_window.h"

#include "log_pane.h"

#include <QDebug>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

MainWindow::MainWindow(QWidget *panel, const QString &plugin_file, QWidget *parent)
    : QMainWindow(parent), m_panel(panel), m_log(new LogPane(this)),
      m_position(new QLabel(QStringLiteral("x -, y -"), this)),
      m_frames(new QLabel(QStringLiteral("frames 0"), this))
{
    setWindowTitle(QStringLiteral("Q_OrvCtrl demo"));
    // The panel's form has fixed geometry and no layout of its own.
    m_panel->setMinimumSize(m_panel->size());
    setCentralWidget(m_panel);

    auto *dock = new QDockWidget(QStringLiteral("Log"), this);
    dock->setObjectName(QStringLiteral("log_dock"));
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock->setWidget(m_log);
    addDockWidget(Qt::BottomDockWidgetArea, dock);

    m_position->setMinimumWidth(120);
    statusBar()->addWidget(m_position);
    statusBar()->addWidget(m_frames);
    statusBar()->addPermanentWidget(new QLabel(QFileInfo(plugin_file).fileName(), this));

    // The panel tracks the mouse only from its first drag on, and its display
    // label drops moves without a button; with tracking on both, the status
    // bar follows the pointer over the picture from the start.
    m_panel->setMouseTracking(true);
    if (auto *display = m_panel->findChild<QWidget *>(QStringLiteral("label_show_image")))
        display->setMouseTracking(true);
    m_mouse_connected = connect(m_panel, SIGNAL(sig_mouse_mose(QPoint)), this,
                                SLOT(show_mouse_position(QPoint)));
    if (!m_mouse_connected)
        qWarning().noquote() << "demo: the panel has no signal sig_mouse_mose(QPoint)";
    resize(m_panel->width(), m_panel->height() + 260);
}

void MainWindow::show_mouse_position(const QPoint &pt)
{
    m_position->setText(QStringLiteral("x %1, y %2").arg(pt.x()).arg(pt.y()));
}

void MainWindow::show_frame_count(int frames)
{
    m_frames->setText(QStringLiteral("frames %1").arg(frames));
}
