#pragma once
// The panel's info line is one fixed 16 px row of the form, narrower than
// many of the texts it carries (a search outcome, a field's range). A text
// too wide for it is drawn in a smaller font, down to a size still
// readable; the tooltip shows the whole text whenever even that is too
// narrow. The label's text itself is always the whole text, for hosts.

#include <QString>

class QLabel;

namespace orv {

void show_info_line(QLabel *label, const QString &text);

} // namespace orv
