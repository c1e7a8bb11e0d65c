#pragma once

#include "system_source.h"

#include <optional>
#include <string>

// Answers every query from the public fields below and counts the calls. An empty optional
// scripts that query's failure. The available figures come from `memory`, so a test that
// changes it sees the change in both kinds of memory query.
class FakeSystemSource : public SystemSource
{
public:
    std::optional<OsVersion> version = OsVersion{5, 1, 2600};
    std::optional<std::string> name; // absent: the snapshot uses the Windows name table
    MemoryStatus memory;
    std::optional<ShellVersion> shell = ShellVersion{6, 0, 2900};
    std::optional<std::string> computer = std::string("HOSTLENS-PC");
    std::optional<std::string> windowsDir = std::string("C:\\WINDOWS");
    std::optional<std::string> systemDir = std::string("C:\\WINDOWS\\system32");

    struct Calls {
        int osVersion = 0;
        int osName = 0;
        int memoryStatus = 0;
        int availableMemory = 0;
        int shellLibraryVersion = 0;
        int computerName = 0;
        int windowsDirectory = 0;
        int systemDirectory = 0;
        bool operator==(const Calls &) const = default;
    } calls;

    std::optional<OsVersion> osVersion() override
    {
        ++calls.osVersion;
        return version;
    }
    std::optional<std::string> osName() override
    {
        ++calls.osName;
        return name;
    }
    MemoryStatus memoryStatus() override
    {
        ++calls.memoryStatus;
        return memory;
    }
    AvailableMemory availableMemory() override
    {
        ++calls.availableMemory;
        return {memory.bytesAvailPhys, memory.bytesAvailVirtual};
    }
    std::optional<ShellVersion> shellLibraryVersion() override
    {
        ++calls.shellLibraryVersion;
        return shell;
    }
    std::optional<std::string> computerName() override
    {
        ++calls.computerName;
        return computer;
    }
    std::optional<std::string> windowsDirectory() override
    {
        ++calls.windowsDirectory;
        return windowsDir;
    }
    std::optional<std::string> systemDirectory() override
    {
        ++calls.systemDirectory;
        return systemDir;
    }
};
