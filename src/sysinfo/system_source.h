#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the system snapshot asks of the host. Every call answers from the host as it is at that
// moment; none of them keeps state for the caller.

// A version as three numbers, as wide as the host reports them. The snapshot narrows them as it
// shows them.
struct VersionNumbers {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    bool operator==(const VersionNumbers &) const = default;
};
// The operating system's version, and the shell library's.
using OsVersion = VersionNumbers;
using ShellVersion = VersionNumbers;

// Memory and user-mode address space in bytes. A figure the host cannot give is 0, as in a
// status record the system left zeroed.
struct MemoryStatus {
    uint64_t bytesTotalPhys = 0;
    uint64_t bytesAvailPhys = 0;
    uint64_t bytesTotalVirtual = 0;
    uint64_t bytesAvailVirtual = 0;
    bool operator==(const MemoryStatus &) const = default;
};

// Only the two available figures, for callers that refresh them often.
struct AvailableMemory {
    uint64_t bytesAvailPhys = 0;
    uint64_t bytesAvailVirtual = 0;
    bool operator==(const AvailableMemory &) const = default;
};

// The system's 8-bit text calls (computer name, directories) write into buffers of this many
// characters, the terminating zero included.
inline constexpr int kSystemTextBufferChars = 255;

class SystemSource
{
public:
    virtual ~SystemSource() = default;

    // Major, minor and build number; nothing when the query fails.
    virtual std::optional<OsVersion> osVersion() = 0;
    // The operating system's own name (UTF-8), when the host has one. Without it the snapshot
    // names the system from its version numbers.
    virtual std::optional<std::string> osName() = 0;
    virtual MemoryStatus memoryStatus() = 0;
    virtual AvailableMemory availableMemory() = 0;
    // Nothing when the host has no shell library or cannot tell its version.
    virtual std::optional<ShellVersion> shellLibraryVersion() = 0;

    // The following give the whole text as the host has it, in its 8-bit encoding; nothing on
    // failure. The caller applies the buffer rule (kSystemTextBufferChars).
    virtual std::optional<std::string> computerName() = 0;
    virtual std::optional<std::string> windowsDirectory() = 0;
    virtual std::optional<std::string> systemDirectory() = 0;
};
