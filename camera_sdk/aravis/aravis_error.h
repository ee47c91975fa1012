#pragma once
// Aravis's GError results as SDK statuses.

#include <arv.h>

#include "camera_sdk.h"

namespace orv_sdk {

// The status for a failed Aravis call; ErrorGeneric when `error` is null
// (some Aravis calls fail without saying why).
Status status_of(const GError *error);

// Logs "aravis <what> failed: <Aravis's message>", frees `error` (may be
// null) and returns status_of it.
Status report_failure(const char *what, GError *error);

} // namespace orv_sdk
