#pragma once
// Validators on the panel's number and address fields, put on in code so
// that the form keeps its objects as designed, and the check a command makes
// before it takes a field's text: a programmatic setText, or a loaded file,
// can still leave a text that the validator would not let an operator type.

#include "panel_ui.h"

#include <initializer_list>

class QLabel;
class QLineEdit;

namespace orv {

void install_input_validators(Ui::Q_OrvCtrl &ui);

// True when every field holds an acceptable text. Otherwise logs the first
// one that does not and names it, with its range, in `info`.
bool fields_acceptable(std::initializer_list<const QLineEdit *> fields, QLabel *info);

} // namespace orv
