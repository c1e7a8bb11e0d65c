#pragma once

#include "system_source.h"

// The snapshot's facts from the Win32 calls: GetVersionExA with its 148-byte record (which on
// Windows 8 and later tells the truth only to a program whose manifest declares support for that
// version), GlobalMemoryStatusEx (the 64-bit figures: the 32-bit call caps at 2 or 4 GB),
// DllGetVersion of Shlwapi.dll found at run time, GetComputerNameA asked afresh at each call in
// a 255-character buffer, and GetWindowsDirectoryA and GetSystemDirectoryA. Windows has no name
// of its own beside its version numbers, so osName gives nothing and the snapshot's name table
// names it.
class Win32SystemSource : public SystemSource
{
public:
    std::optional<OsVersion> osVersion() override;
    std::optional<std::string> osName() override;
    MemoryStatus memoryStatus() override;
    AvailableMemory availableMemory() override;
    std::optional<ShellVersion> shellLibraryVersion() override;
    std::optional<std::string> computerName() override;
    std::optional<std::string> windowsDirectory() override;
    std::optional<std::string> systemDirectory() override;
};
