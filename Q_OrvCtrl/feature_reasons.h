#pragma once
// The operator's words for a positioning mode that cannot give its point:
// the mode's name and what is missing, as the learning page and the info
// line show them, for example "单L：未找到两条相交直边".

#include <QString>

namespace orv {

// The template holds no feature of the mode (cen_type 2..5).
QString feature_missing_text(int cen_type);
// The feature was found in the template but could not be measured in
// the picture.
QString feature_not_measured_text(int cen_type);

} // namespace orv
