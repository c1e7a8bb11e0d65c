/*
 * Turns raw host facts into display texts and kilobyte figures. The constructor runs
 * ReadSystemInfo, which asks the source for versions, name and memory, shapes the answers through
 * the free functions above it and stores them for the getters. Free virtual memory is the
 * exception among the figures: it is stored as a double and rounded when read. ReadFreeMemory
 * needs no SystemInfo object, but goes through the same KilobytesOf and RoundKilobytes, so its
 * results can be compared with a snapshot's.
 */
#include "system_info.h"

#include "system_source.h"
#include "system_text.h"

#include <cmath>
#include <limits>

std::string WindowsNameFor(int16_t major, int16_t minor)
{
    switch (major) {
    case 3:
        return minor == 5 ? "Windows NT " : "Windows ";
    case 4:
        if (minor == 0)
            return "Windows NT ";
        if (minor == 1)
            return "Windows 98 ";
        return "Windows ME ";
    case 5:
        return minor == 1 ? "Windows XP " : "Windows 2000 ";
    // Majors other than 3, 4 and 5 end here: 6.1 and 10.0 give this text, and so does the 0.0 that
    // stands for a failed version query.
    default:
        return "Windows Unknown Version";
    }
}

std::string WindowsVersionText(int16_t major, int16_t minor, int32_t build)
{
    return std::to_string(major) + '.' + std::to_string(minor) + " (Build " +
           std::to_string(build) + ')';
}

std::string ShellVersionText(int32_t major, int32_t minor, int32_t build)
{
    return "Internet Explorer " + std::to_string(major) + '.' + std::to_string(minor) + '.' +
           std::to_string(build);
}

double KilobytesOf(uint64_t bytes)
{
    // Dividing by a power of two adds no rounding error, so the quotient is exact for every count
    // up to 2^53. 1536 bytes give exactly 1.5, and RoundKilobytes can rely on seeing true halves.
    return static_cast<double>(bytes) / 1024.0;
}

int64_t RoundKilobytes(double kilobytes)
{
    // NaN compares false with everything, so it would slip past both range checks below and reach
    // a cast that is undefined for it.
    if (std::isnan(kilobytes))
        return 0;
    // 2^63: the first value no int64_t holds.
    constexpr double kLimit = 9223372036854775808.0;
    // Casting a double outside the int64_t range is undefined, so such values are clamped first.
    // The upper test includes the limit and the lower one does not, because -2^63 itself fits.
    if (kilobytes >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (kilobytes < -kLimit)
        return std::numeric_limits<int64_t>::min();
    // floor goes towards minus infinity, so the fraction lies from 0 up to but not including 1 for
    // negative values too. 2.5 splits into 2 and 0.5 and stays 2; 3.5 becomes 4; -2.5 splits into
    // -3 and 0.5 and becomes -2.
    const double whole = std::floor(kilobytes);
    const double fraction = kilobytes - whole;
    auto n = static_cast<int64_t>(whole);
    // Done by hand rather than with the FPU's rounding mode, which a library could have changed.
    if (fraction > 0.5 || (fraction == 0.5 && n % 2 != 0))
        ++n;
    return n;
}

SystemInfo::SystemInfo(SystemSource &source, const PlatformText &platformText)
    : m_source(source), m_platformText(platformText)
{
    // Both references are kept and used again by GetWinComputerName, so the source and the decoder
    // must outlive this object.
    ReadSystemInfo();
}

void SystemInfo::ReadSystemInfo()
{
    // A failed version query leaves all three numbers zero.
    const OsVersion version = m_source.osVersion().value_or(OsVersion{});
    // Narrowed as the version record's fields are shown; values above 32767 wrap, which no
    // system reports.
    const auto major = static_cast<int16_t>(version.major);
    const auto minor = static_cast<int16_t>(version.minor);

    // A host that names itself is shown by that name: its version numbers are not Windows
    // version numbers, and the table would name it wrongly.
    if (const std::optional<std::string> name = m_source.osName())
        m_winName = *name + ' ';
    else
        m_winName = WindowsNameFor(major, minor);
    m_winVersion = WindowsVersionText(major, minor, static_cast<int32_t>(version.build));

    const MemoryStatus memory = m_source.memoryStatus();
    m_memoryTotalKb = RoundKilobytes(KilobytesOf(memory.bytesTotalPhys));
    m_memoryFreeKb = RoundKilobytes(KilobytesOf(memory.bytesAvailPhys));
    m_virtualTotalKb = RoundKilobytes(KilobytesOf(memory.bytesTotalVirtual));
    m_virtualFreeKb = KilobytesOf(memory.bytesAvailVirtual);

    // An unknown shell version becomes three zeros and is shown as "Internet Explorer 0.0.0".
    const ShellVersion shell = m_source.shellLibraryVersion().value_or(ShellVersion{});
    m_ieVersion =
        ShellVersionText(static_cast<int32_t>(shell.major), static_cast<int32_t>(shell.minor),
                         static_cast<int32_t>(shell.build));
}

std::string SystemInfo::GetWinComputerName() const
{
    return TextFromSystemBuffer(m_source.computerName(), m_platformText);
}

int64_t SystemInfo::VirtualMemoryFree() const
{
    return RoundKilobytes(m_virtualFreeKb);
}

int64_t SystemInfo::VirtualMemoryTotal() const
{
    return m_virtualTotalKb;
}

int64_t SystemInfo::MemoryFree() const
{
    return m_memoryFreeKb;
}

int64_t SystemInfo::MemoryTotal() const
{
    return m_memoryTotalKb;
}

std::string SystemInfo::WinVersion() const
{
    return m_winVersion;
}

std::string SystemInfo::WinName() const
{
    return m_winName;
}

std::string SystemInfo::IEVersion() const
{
    return m_ieVersion;
}

FreeMemory ReadFreeMemory(SystemSource &source)
{
    const AvailableMemory now = source.availableMemory();
    FreeMemory free;
    free.MemoryFree = RoundKilobytes(KilobytesOf(now.bytesAvailPhys));
    free.VirtualMemoryFree = RoundKilobytes(KilobytesOf(now.bytesAvailVirtual));
    return free;
}
