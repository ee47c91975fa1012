/*
 * Defines the four logging categories under the names that filter rules match.
 */
#include "orv_log.h"

Q_LOGGING_CATEGORY(orv_log_panel, "orv.panel")
Q_LOGGING_CATEGORY(orv_log_panel_frame, "orv.panel.frame")
Q_LOGGING_CATEGORY(orv_log_camera, "orv.camera")
Q_LOGGING_CATEGORY(orv_log_engine, "orv.engine")
