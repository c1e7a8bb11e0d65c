#pragma once

#include "posixio.h"
#include "system_source.h"

#include <optional>
#include <string>
#include <vector>

// The host files the Linux adapter reads. Tests point them at a fixture tree.
struct LinuxSystemPaths {
    // Read in this order; the first that can be read is the only one used.
    std::vector<std::string> osRelease{"/etc/os-release", "/usr/lib/os-release"};
    std::string meminfo{"/proc/meminfo"};
    std::string selfStatm{"/proc/self/statm"};
    std::string cpuinfo{"/proc/cpuinfo"};
};

class LinuxSystemSource : public SystemSource
{
public:
    LinuxSystemSource();
    explicit LinuxSystemSource(LinuxSystemPaths paths);

    std::optional<OsVersion> osVersion() override;
    std::optional<std::string> osName() override;
    MemoryStatus memoryStatus() override;
    AvailableMemory availableMemory() override;
    std::optional<ShellVersion> shellLibraryVersion() override;
    std::optional<std::string> computerName() override;
    std::optional<std::string> windowsDirectory() override;
    std::optional<std::string> systemDirectory() override;

private:
    // A kernel file (/proc) opened at its first read and kept open, each read starting at its
    // beginning and ending at the first short read.
    struct HeldFile {
        std::string path;
        posixio::Fd fd;
        // Nothing when the file cannot be opened (or is not a regular file) or read.
        std::optional<std::string> read();
    };

    uint64_t userAddressSpaceBytes();
    AvailableMemory availableWithin(uint64_t addressSpaceBytes);

    LinuxSystemPaths m_paths;
    HeldFile m_meminfo;
    HeldFile m_selfStatm;
    std::optional<int> m_virtualAddressBits; // read from cpuinfo once; the CPU does not change
};
