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

// The pieces of the snapshot, exposed so they can be checked on their own.

// The Windows name for a version number pair; minor versions are compared exactly (4.1 is not
// 4.10). Every name but "Windows Unknown Version" ends in one blank.
QString WindowsNameFor(int16_t major, int16_t minor);
// "major.minor (Build n)", the build written whole as a signed 32-bit number.
QString WindowsVersionText(int16_t major, int16_t minor, int32_t build);
// "Internet Explorer a.b.c".
QString ShellVersionText(int32_t major, int32_t minor, int32_t build);
// A byte count in kilobytes (1024 bytes), unrounded.
double KilobytesOf(uint64_t bytes);
// To the nearest whole kilobyte, ties to the even neighbour.
int64_t RoundKilobytes(double kilobytes);
