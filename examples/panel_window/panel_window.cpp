#include "panel_window.h"

#include "ui_panel_window.h"

#include <q_orvctrl.h>

#include <QVariantMap>

PanelWindow::PanelWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::PanelWindow)
{
    ui->setupUi(this);
    // The panel reports every mouse move over it in display coordinates.
    connect(ui->q_OrvCtrl, &Q_OrvCtrl::sig_mouse_mose, this, &PanelWindow::show_mouse_position);
    // ... and every search, whoever started it.
    connect(ui->q_OrvCtrl, &Q_OrvCtrl::sig_search_done, this, &PanelWindow::show_search_result);
    // The camera's state (LIVE, TRIGGER, FROZEN, CLOSED, LOST) in the title.
    connect(ui->q_OrvCtrl, &Q_OrvCtrl::sig_camera_state, this, &PanelWindow::show_camera_state);
    show_camera_state(ui->q_OrvCtrl->camera_status().value(QStringLiteral("state")).toString());
}

void PanelWindow::show_camera_state(const QString &state)
{
    setWindowTitle(tr("Panel window - camera %1").arg(state));
    if (state == QLatin1String("LOST"))
        statusBar()->showMessage(tr("camera lost: open it again once it answers"));
}

// Defined here because unique_ptr needs the complete Ui::PanelWindow to delete it, and the header
// only declares that class.
PanelWindow::~PanelWindow() = default;

void PanelWindow::show_mouse_position(QPoint pt)
{
    statusBar()->showMessage(tr("x %1, y %2").arg(pt.x()).arg(pt.y()));
}

void PanelWindow::show_search_result(bool found, const QVariantList &matches)
{
    if (!found) {
        statusBar()->showMessage(tr("not found"));
        return;
    }
    // Best first; camera pixels, degrees, score 0..1; the template searched
    // for and the engine's time.
    const QVariantMap best = matches.first().toMap();
    statusBar()->showMessage(tr("%1: %2 found in %3 ms, best at x %4 y %5, %6°, score %7 %")
                                 .arg(best.value("name").toString())
                                 .arg(matches.size())
                                 .arg(best.value("time_ms").toDouble(), 0, 'f', 1)
                                 .arg(best.value("x").toDouble(), 0, 'f', 2)
                                 .arg(best.value("y").toDouble(), 0, 'f', 2)
                                 .arg(best.value("angle").toDouble(), 0, 'f', 1)
                                 .arg(qRound(best.value("score").toDouble() * 100)));
}
