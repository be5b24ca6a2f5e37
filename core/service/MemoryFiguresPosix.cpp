/*
 * Fills the memory figures from the Linux /proc files; on other systems built with this file it
 * returns the zeroed defaults.
 */
#include "service/MemoryReport.h"

#include <QFile>

namespace dravik::service {

namespace {

[[maybe_unused]] QByteArray readProcFile(const char* path)
{
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 64 KiB. An unreadable file yields an empty array, which ProcFieldBytes turns
    // into nullopt and so a 0 figure.
    return f.read(64 * 1024);
}

} // namespace

MemoryFigures ReadMemoryFigures()
{
    MemoryFigures f;
#if defined(__linux__)
    const QByteArray meminfo = readProcFile("/proc/meminfo");
    f.TotalPhysical = ProcFieldBytes(meminfo, "MemTotal").value_or(0);
    f.AvailablePhysical = ProcFieldBytes(meminfo, "MemAvailable").value_or(ProcFieldBytes(meminfo, "MemFree").value_or(0));
    // Example: 8 GiB total and 2 GiB available give 75. The guard avoids a division by zero and an
    // unsigned wrap.
    if (f.TotalPhysical > 0 && f.AvailablePhysical <= f.TotalPhysical)
        f.LoadPercent = int((f.TotalPhysical - f.AvailablePhysical) * 100 / f.TotalPhysical);
    f.WorkingSet = ProcFieldBytes(readProcFile("/proc/self/status"), "VmRSS").value_or(0);
#endif
    // Systems without /proc: the figures stay 0 and the line reads "0 / 0 (100%) | 0".
    return f;
}

} // namespace dravik::service
