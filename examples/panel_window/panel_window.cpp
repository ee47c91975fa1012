#include "panel_window.h"

#include "ui_panel_window.h"

#include <q_orvctrl.h>

PanelWindow::PanelWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::PanelWindow)
{
    ui->setupUi(this);
    // The panel reports every mouse move over it in display coordinates.
    connect(ui->q_OrvCtrl, &Q_OrvCtrl::sig_mouse_mose, this, &PanelWindow::show_mouse_position);
}

PanelWindow::~PanelWindow() = default;

void PanelWindow::show_mouse_position(QPoint pt)
{
    statusBar()->showMessage(tr("x %1, y %2").arg(pt.x()).arg(pt.y()));
}
