/*
 * Asks Windows for this process's handle count and working set, and answers -1 or 0 when a call
 * fails.
 */
#include "tests/support/processinfo.h"

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

int openHandleCount()
{
    DWORD count = 0;
    if (!::GetProcessHandleCount(::GetCurrentProcess(), &count))
        return -1;
    return int(count);
}

long residentKiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    // The working set comes in bytes and is divided down to KiB, rounding down.
    return long(counters.WorkingSetSize / 1024);
}
