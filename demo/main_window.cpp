/*
 * Wires the panel, the log pane and the per-frame search together in the constructor; after that,
 * each slot only rewrites one field of the status bar. A frame line travels from the log pane to
 * the search object, whose measured rate comes back to the bar, while the frame count is fed in
 * from outside. If the panel lacks one of the expected signals, the window still opens, with a
 * warning and the matching flag left false.
 */
#include "main_window.h"

#include "elided_label.h"
#include "frame_search.h"
#include "log_pane.h"

#include <QCheckBox>
#include <QDebug>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

#include <cmath>

namespace {

// A value that rounds to zero at `decimals` reads 0, not -0.
double without_negative_zero(double value, int decimals)
{
    // For one decimal the limit is 0.05: -0.04 becomes 0, while -0.06 passes unchanged and prints
    // as -0.1.
    const double unit = std::pow(10.0, -decimals);
    return std::abs(value) < unit / 2 ? 0.0 : value;
}

} // namespace

MainWindow::MainWindow(QWidget *panel, const QString &plugin_file, QWidget *parent)
    : QMainWindow(parent), m_panel(panel), m_log(new LogPane(this)),
      m_position(new QLabel(QStringLiteral("x -, y -"), this)),
      m_frames(new QLabel(QStringLiteral("frames 0"), this)),
      m_result(new ElidedLabel(QStringLiteral("no search yet"), this)),
      m_every_frame(new QCheckBox(QStringLiteral("Search every frame"), this)),
      m_rate(new QLabel(this)),
      m_frame_search(new FrameSearch(panel, this))
{
    setWindowTitle(QStringLiteral("Q_OrvCtrl demo"));
    // The panel's form has fixed geometry and no layout of its own.
    m_panel->setMinimumSize(m_panel->size());
    // From here on the window owns the panel and deletes it with itself.
    setCentralWidget(m_panel);

    auto *dock = new QDockWidget(QStringLiteral("Log"), this);
    dock->setObjectName(QStringLiteral("log_dock"));
    // Without the closable feature the dock has no close button, so the log stays available.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock->setWidget(m_log);
    addDockWidget(Qt::BottomDockWidgetArea, dock);

    m_position->setMinimumWidth(120);
    statusBar()->addWidget(m_position);
    statusBar()->addWidget(m_frames);
    // The only field with a stretch factor, so it takes the width the others leave.
    statusBar()->addWidget(m_result, 1);
    // HeadlessRun finds the box by this name.
    m_every_frame->setObjectName(QStringLiteral("search_every_frame"));
    statusBar()->addPermanentWidget(m_every_frame);
    statusBar()->addPermanentWidget(m_rate);
    statusBar()->addPermanentWidget(new QLabel(QFileInfo(plugin_file).fileName(), this));
    connect(m_every_frame, &QCheckBox::toggled, m_frame_search, &FrameSearch::set_enabled);
    // Hiding the frame lines in the pane does not stop the search, since the signal comes for
    // hidden ones too. Dropping them through the logging rules does, as they then never reach the
    // pane.
    connect(m_log, &LogPane::frame_line, m_frame_search, &FrameSearch::on_frame);
    connect(m_frame_search, &FrameSearch::rate_changed, this, &MainWindow::show_search_rate);

    // The panel tracks the mouse only from its first drag on, and its display
    // label drops moves without a button; with tracking on both, the status
    // bar follows the pointer over the picture from the start.
    m_panel->setMouseTracking(true);
    if (auto *display = m_panel->findChild<QWidget *>(QStringLiteral("label_show_image")))
        display->setMouseTracking(true);
    // Matched as text at run time: a renamed signal or slot still compiles and shows up only as a
    // false result here. Qt normalises the signatures, so QPoint matches the slot's const
    // reference.
    m_mouse_connected = connect(m_panel, SIGNAL(sig_mouse_mose(QPoint)), this,
                                SLOT(show_mouse_position(QPoint)));
    if (!m_mouse_connected)
        qWarning().noquote() << "demo: the panel has no signal sig_mouse_mose(QPoint)";
    m_search_connected = connect(m_panel, SIGNAL(sig_search_done(bool, QVariantList)), this,
                                 SLOT(show_search_result(bool, QVariantList)));
    if (!m_search_connected)
        qWarning().noquote() << "demo: the panel has no signal sig_search_done(bool, QVariantList)";
    // The extra height makes room for the log and the status bar: a panel 600 high gives a window
    // of 860.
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

void MainWindow::show_search_result(bool found, const QVariantList &matches)
{
    // The test for an empty list also protects constFirst() below, which needs at least one
    // element.
    if (!found || matches.isEmpty()) {
        m_result->set_full_text(QStringLiteral("not found"));
        return;
    }
    // The first match is presented as the best, which relies on the order the panel delivers. A
    // missing key reads as 0, and a score of 0.876 shows as 88 %.
    const QVariantMap best = matches.constFirst().toMap();
    const QString pose = QStringLiteral("x %1 y %2, %3°, score %4 %")
                             .arg(best.value(QStringLiteral("x")).toDouble(), 0, 'f', 1)
                             .arg(best.value(QStringLiteral("y")).toDouble(), 0, 'f', 1)
                             .arg(without_negative_zero(best.value(QStringLiteral("angle")).toDouble(), 1), 0, 'f', 1)
                             .arg(qRound(best.value(QStringLiteral("score")).toDouble() * 100));
    m_result->set_full_text(matches.size() == 1 ? QStringLiteral("found: %1").arg(pose)
                                                : QStringLiteral("found %1, best: %2").arg(matches.size()).arg(pose));
}

void MainWindow::show_search_rate(double per_second)
{
    // The box has already changed when it emits toggled, so a rate reported while the search is
    // being switched off clears the field.
    m_rate->setText(m_every_frame->isChecked() ? QStringLiteral("%1 searches/s").arg(per_second, 0, 'f', 1)
                                               : QString());
}
