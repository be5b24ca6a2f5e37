/*
 * Fills the memory figures from the Windows system memory status and the current process's memory
 * counters.
 */
#include "service/MemoryReport.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// K32GetProcessMemoryInfo lives in kernel32 since Windows 7: no psapi.lib needed.
#include <psapi.h>

namespace dravik::service {

MemoryFigures ReadMemoryFigures()
{
    MemoryFigures f;
    MEMORYSTATUSEX status{};
    // Both structures need their size set before the call, and a failed call leaves the matching
    // figures at 0.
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
    return f;
}

} // namespace dravik::service
