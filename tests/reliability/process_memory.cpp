/*
 * Asks the operating system for the process's resident size and gives 0 when it can't be read.
 */
#include "process_memory.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <QFile>
#include <QList>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#include <psapi.h>
#endif

namespace orv_soak {

std::uint64_t resident_bytes()
{
#if defined(Q_OS_LINUX)
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    // The second field of statm counts pages, not bytes: 1200 pages of 4096 bytes give 4915200.
    return fields[1].toULongLong() * std::uint64_t(sysconf(_SC_PAGESIZE));
#elif defined(Q_OS_WIN)
    PROCESS_MEMORY_COUNTERS counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return counters.WorkingSetSize;
#else
    return 0;
#endif
}

} // namespace orv_soak
