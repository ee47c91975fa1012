#pragma once
// The product's logging categories. Every line still goes to Qt's debug
// stream with its text unchanged; the category only lets a host or a test
// choose lines by QT_LOGGING_RULES or QMessageLogContext::category.
//   orv.panel        the widget, its records and files, the conversions
//   orv.panel.frame  the one line per frame shown ("w:..,h:..,c:..")
//   orv.camera       the camera driver and the camera providers
//   orv.engine       the matching engine

#include "orv_log_export.h"

#include <QLoggingCategory>

ORV_LOG_EXPORT const QLoggingCategory &orv_log_panel();
ORV_LOG_EXPORT const QLoggingCategory &orv_log_panel_frame();
ORV_LOG_EXPORT const QLoggingCategory &orv_log_camera();
ORV_LOG_EXPORT const QLoggingCategory &orv_log_engine();
