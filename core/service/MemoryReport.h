#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace dravik::service {

// The memory situation of the machine and of this process, in bytes.
struct MemoryFigures {
    quint64 AvailablePhysical = 0;
    quint64 TotalPhysical = 0;
    int LoadPercent = 0; // share of the physical memory in use
    quint64 WorkingSet = 0; // resident memory of this process
};

// The machine's and the process's figures now: /proc/meminfo and /proc/self/status on Linux, the
// system's memory status and process-status interface on Windows. Figures that cannot be read stay 0.
MemoryFigures ReadMemoryFigures();

// "available MiB / total MiB (free%) | working-set MiB", e.g. "2048 / 8192 (25%) | 312".
QString MemoryReportLine(const MemoryFigures& Figures);

// A "Key:   1234 kB" field of a /proc text (meminfo or status), in bytes.
std::optional<quint64> ProcFieldBytes(const QByteArray& ProcText, const QByteArray& Key);

} // namespace dravik::service
