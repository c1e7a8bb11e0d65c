/*
 * Copies GetLocalTime's fields unchanged, since SYSTEMTIME already holds full years and months
 * from 1.
 */
#include "local_clock_win32.h"

#include <windows.h>

LocalDateTime Win32LocalClock::Now() const
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}
