#pragma once

#include <QString>

#include <cstdint>

class SystemSource;

// A snapshot of the operating system's facts, taken when the object is constructed. Reading a
// property never asks the system again; only GetWinComputerName does.
class SystemInfo
{
public:
    explicit SystemInfo(SystemSource &source);

    QString GetWinComputerName() const;
    int64_t VirtualMemoryFree() const;  // KB, rounded at each read, ties to even
    int64_t VirtualMemoryTotal() const; // KB
    int64_t MemoryFree() const;         // KB
    int64_t MemoryTotal() const;        // KB
    QString WinVersion() const;
    QString WinName() const;
    QString IEVersion() const;

private:
    void ReadSystemInfo();

    SystemSource &m_source;
    QString m_winVersion;
    QString m_winName;
    int64_t m_memoryTotalKb = 0;
    int64_t m_memoryFreeKb = 0;
    int64_t m_virtualTotalKb = 0;
    double m_virtualFreeKb = 0.0; // kept unrounded
    QString m_ieVersion;
};

// The two free figures as they are now, computed exactly as SystemInfo computes them; used by
// the once-a-second refresh so it need not take a whole new snapshot.
struct FreeMemory {
    int64_t MemoryFree = 0;        // KB
    int64_t VirtualMemoryFree = 0; // KB
    bool operator==(const FreeMemory &) const = default;
};
FreeMemory ReadFreeMemory(SystemSource &source);
