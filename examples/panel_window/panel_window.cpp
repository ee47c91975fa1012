/*
 * Connects the panel's mouse and search signals to the status bar. Both handlers write to the same
 * message area, so a mouse move after a search replaces the search result.
 */
#include "panel_window.h"

#include "ui_panel_window.h"

#include <q_orvctrl.h>

#include <QVariantMap>

PanelWindow::PanelWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::PanelWindow)
{
    // Creates q_OrvCtrl, so it must run before the connects.
    ui->setupUi(this);
    // The panel reports every mouse move over it in display coordinates.
    connect(ui->q_OrvCtrl, &Q_OrvCtrl::sig_mouse_mose, this, &PanelWindow::show_mouse_position);
    // ... and every search, whoever started it.
    connect(ui->q_OrvCtrl, &Q_OrvCtrl::sig_search_done, this, &PanelWindow::show_search_result);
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
    // Returning here keeps first() below from running on the empty list a failed search may bring.
    if (!found) {
        statusBar()->showMessage(tr("not found"));
        return;
    }
    // Best first; camera pixels, degrees, score 0..1.
    const QVariantMap best = matches.first().toMap();
    // A score of 0.874 shows as "87 %".
    statusBar()->showMessage(tr("%1 found, best at x %2 y %3, %4°, score %5 %")
                                 .arg(matches.size())
                                 .arg(best.value("x").toDouble(), 0, 'f', 2)
                                 .arg(best.value("y").toDouble(), 0, 'f', 2)
                                 .arg(best.value("angle").toDouble(), 0, 'f', 1)
                                 .arg(qRound(best.value("score").toDouble() * 100)));
}
