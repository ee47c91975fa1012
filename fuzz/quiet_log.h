#pragma once
// The readers log a line per call; at thousands of calls a second that
// would drown the fuzzer's own report. ORV_FUZZ_LOG=1 keeps the lines.

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace orv_fuzz {

inline void quiet_log()
{
    if (qEnvironmentVariableIsSet("ORV_FUZZ_LOG"))
        return;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::abort();
        }
    });
}

} // namespace orv_fuzz
