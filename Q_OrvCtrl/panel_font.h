#pragma once
// The panel's font. The form's fixed geometry was laid out for a 9-point
// dialog font of 12 px; the platform's sans-serif at the pixel size that
// still fits its tightest rows keeps every text whole, whatever font the
// host application or a Designer form would hand down.

#include <QFont>

namespace orv {

QFont fitting_panel_font();

} // namespace orv
