/*
 * Reads and formats memory figures. ProcFieldBytes parses a /proc-style text, ReadMemoryFigures
 * uses it on Linux and uses the system interfaces on Windows, and MemoryReportLine turns the
 * figures into megabyte text.
 */
#include "service/MemoryReport.h"

#include <QFile>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// K32GetProcessMemoryInfo lives in kernel32 since Windows 7: no psapi.lib needed.
#include <psapi.h>
#endif

namespace dravik::service {

namespace {

#if defined(__linux__)
QByteArray readProcFile(const char* path)
{
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(64 * 1024);
}
#endif

} // namespace

std::optional<quint64> ProcFieldBytes(const QByteArray& ProcText, const QByteArray& Key)
{
    qsizetype at = 0;
    // Walks the text line by line. The last line needs no trailing newline because end falls back
    // to the text size.
    while (at < ProcText.size()) {
        qsizetype end = ProcText.indexOf('\n', at);
        if (end < 0)
            end = ProcText.size();
        const QByteArray line = ProcText.mid(at, end - at);
        at = end + 1;
        const qsizetype colon = line.indexOf(':');
        // Key must equal the whole name before the first colon, case included, and the first
        // matching line decides the result.
        if (colon < 0 || line.left(colon) != Key)
            continue;
        QByteArray rest = line.mid(colon + 1).trimmed();
        quint64 unit = 1;
        // Example: "MemTotal:    8000 kB" leaves "8000" after the unit is chopped and gives 8000 ×
        // 1024 = 8192000 bytes. A value without " kB" is taken as bytes.
        if (rest.endsWith(" kB")) {
            unit = 1024;
            rest.chop(3);
        }
        bool ok = false;
        const quint64 value = rest.trimmed().toULongLong(&ok);
        // A matching line with a non-numeric value ends the search with nullopt; later lines are
        // not tried.
        if (!ok)
            return std::nullopt;
        return value * unit;
    }
    return std::nullopt;
}

MemoryFigures ReadMemoryFigures()
{
    MemoryFigures f;
#if defined(__linux__)
    const QByteArray meminfo = readProcFile("/proc/meminfo");
    f.TotalPhysical = ProcFieldBytes(meminfo, "MemTotal").value_or(0);
    f.AvailablePhysical = ProcFieldBytes(meminfo, "MemAvailable").value_or(ProcFieldBytes(meminfo, "MemFree").value_or(0));
    if (f.TotalPhysical > 0 && f.AvailablePhysical <= f.TotalPhysical)
        f.LoadPercent = int((f.TotalPhysical - f.AvailablePhysical) * 100 / f.TotalPhysical);
    f.WorkingSet = ProcFieldBytes(readProcFile("/proc/self/status"), "VmRSS").value_or(0);
#elif defined(_WIN32)
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        f.AvailablePhysical = status.ullAvailPhys;
        f.TotalPhysical = status.ullTotalPhys;
        f.LoadPercent = int(status.dwMemoryLoad);
    }
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        f.WorkingSet = counters.WorkingSetSize;
#endif
    // Other systems: the figures stay 0 and the line reads "0 / 0 (100%) | 0".
    return f;
}

QString MemoryReportLine(const MemoryFigures& Figures)
{
    // The used percentage is shown as a free percentage. Both byte conversions give whole MiB,
    // e.g. 2147483648 bytes gives 2048.
    return QStringLiteral("%1 / %2 (%3%) | %4")
        .arg(Figures.AvailablePhysical / 1048576)
        .arg(Figures.TotalPhysical / 1048576)
        .arg(100 - Figures.LoadPercent)
        .arg(Figures.WorkingSet >> 20);
}

} // namespace dravik::service
