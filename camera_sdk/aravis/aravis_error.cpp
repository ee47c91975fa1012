/*
 * Turns the GError of a failed Aravis call into an SDK status and one debug log line.
 * report_failure gets its status from status_of and then frees the error, so a caller must not
 * dereference the error afterwards; status_of itself only reads it.
 */
#include "aravis/aravis_error.h"

#include <orv_log.h>

#include <QString>

namespace orv_sdk {

Status status_of(const GError *error)
{
    if (!error)
        return ErrorGeneric;
    // Error codes are numbered separately in each GError domain, so the domain has to be matched
    // before the code means anything.
    if (error->domain == ARV_GC_ERROR) {
        switch (error->code) {
        case ARV_GC_ERROR_NODE_NOT_FOUND:
            return ErrorNotImplemented;
        case ARV_GC_ERROR_OUT_OF_RANGE:
        case ARV_GC_ERROR_ENUM_ENTRY_NOT_FOUND:
        case ARV_GC_ERROR_INVALID_SYNTAX:
            return ErrorInvalidParameter;
        case ARV_GC_ERROR_READ_ONLY:
            return ErrorInvalidAccess;
        default:
            return ErrorGeneric;
        }
    }
    if (error->domain == ARV_DEVICE_ERROR) {
        switch (error->code) {
        case ARV_DEVICE_ERROR_FEATURE_NOT_FOUND:
            return ErrorNotImplemented;
        case ARV_DEVICE_ERROR_WRONG_FEATURE:
        case ARV_DEVICE_ERROR_INVALID_PARAMETER:
            return ErrorInvalidParameter;
        case ARV_DEVICE_ERROR_NOT_FOUND:
            return ErrorNotFound;
        case ARV_DEVICE_ERROR_TIMEOUT:
            return ErrorTimeout;
        case ARV_DEVICE_ERROR_NOT_CONTROLLER:
        case ARV_DEVICE_ERROR_PROTOCOL_ERROR_ACCESS_DENIED:
        case ARV_DEVICE_ERROR_PROTOCOL_ERROR_WRITE_PROTECT:
            return ErrorInvalidAccess;
        case ARV_DEVICE_ERROR_PROTOCOL_ERROR_BUSY:
            return ErrorBusy;
        default:
            return ErrorGeneric;
        }
    }
    return ErrorGeneric;
}

Status report_failure(const char *what, GError *error)
{
    // The status and the message text are both taken before g_error_free below, which frees the
    // message along with the error.
    const Status status = status_of(error);
    const QString reason = error ? QString::fromUtf8(error->message) : QStringLiteral("no reason given");
    // The two-argument arg() fills both places in one pass, so a "%1" inside Aravis's message is
    // left as it stands.
    qCDebug(orv_log_camera).noquote() << QStringLiteral("aravis %1 failed: %2").arg(QString::fromUtf8(what), reason);
    if (error)
        g_error_free(error);
    return status;
}

} // namespace orv_sdk
