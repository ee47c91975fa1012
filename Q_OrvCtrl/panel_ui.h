#pragma once
// The panel's form object (q_orvctrl.ui), declared for the job files that
// work on its children; their sources include the generated ui_q_orvctrl.h.

namespace Ui {
class Q_OrvCtrl;
}
