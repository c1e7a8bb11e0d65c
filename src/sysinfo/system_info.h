#pragma once

#include <cstdint>
#include <string>

class PlatformText;
class SystemSource;

// A snapshot of the operating system's facts, taken when the object is constructed. Reading a
// property never asks the system again; only GetWinComputerName does. Texts are UTF-8; the
// system's 8-bit texts are decoded through `platformText`.
class SystemInfo
{
public:
    SystemInfo(SystemSource &source, const PlatformText &platformText);

    std::string GetWinComputerName() const;
    int64_t VirtualMemoryFree() const;  // KB, rounded at each read, ties to even
    int64_t VirtualMemoryTotal() const; // KB
    int64_t MemoryFree() const;         // KB
    int64_t MemoryTotal() const;        // KB
    std::string WinVersion() const;
    std::string WinName() const;
    std::string IEVersion() const;

private:
    void ReadSystemInfo();

    SystemSource &m_source;
    const PlatformText &m_platformText;
    std::string m_winVersion;
    std::string m_winName;
    int64_t m_memoryTotalKb = 0;
    int64_t m_memoryFreeKb = 0;
    int64_t m_virtualTotalKb = 0;
    double m_virtualFreeKb = 0.0; // kept unrounded
    std::string m_ieVersion;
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
std::string WindowsNameFor(int16_t major, int16_t minor);
// "major.minor (Build n)", the build written whole as a signed 32-bit number.
std::string WindowsVersionText(int16_t major, int16_t minor, int32_t build);
// "Internet Explorer a.b.c".
std::string ShellVersionText(int32_t major, int32_t minor, int32_t build);
// A byte count in kilobytes (1024 bytes), unrounded.
double KilobytesOf(uint64_t bytes);
// To the nearest whole kilobyte, ties to the even neighbour.
int64_t RoundKilobytes(double kilobytes);
