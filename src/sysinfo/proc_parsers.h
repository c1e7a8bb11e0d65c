#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Readers of the host's text files, as pure functions over the file's contents, so they can be
// checked against files copied from real systems. Each gives nothing rather than a guess when
// the text does not hold what it looks for.

// The value of `key` in an os-release file: shell-style assignments, values optionally in single
// or double quotes, backslash escapes, '#' comment lines. The last valid assignment wins, as when
// the file is sourced; an assignment with an unterminated quote is skipped.
std::optional<std::string> OsReleaseValue(std::string_view text, std::string_view key);

// The numbers at the start of a kernel release ("6.1.0-18-amd64" gives 6, 1, 0); the patch
// number is 0 when the release has only two ("6.9-rc1").
struct KernelRelease {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;
    bool operator==(const KernelRelease &) const = default;
};
std::optional<KernelRelease> ParseKernelRelease(std::string_view release);

// A "Key:   1234 kB" field of /proc/meminfo, in bytes. Only a whole line counts: a number cut
// off before its unit is not read.
std::optional<uint64_t> KilobyteFieldBytes(std::string_view text, std::string_view key);

// Available memory from /proc/meminfo: the kernel's MemAvailable. Kernels before 3.14 do not
// report it; there it is estimated as MemFree + Buffers + Cached (the page cache and buffers are
// given back on demand), never more than MemTotal when that is known.
std::optional<uint64_t> AvailableBytesFromMeminfo(std::string_view text);

// The process's mapped size (the VmSize of /proc/self/status) from /proc/self/statm, whose first
// field counts it in pages of `pageBytes`.
std::optional<uint64_t> VmSizeBytesFromStatm(std::string_view statm, uint64_t pageBytes);

// The virtual address width in bits from the first "address sizes" line of /proc/cpuinfo
// ("address sizes : 46 bits physical, 48 bits virtual" gives 48). Not every architecture
// reports one.
std::optional<int> VirtualAddressBits(std::string_view cpuinfo);

// The user half of a virtual address space of `virtualBits` bits, in bytes.
uint64_t UserAddressSpaceBytes(int virtualBits);

// Where the CPU does not report its width: 48-bit virtual addresses, as x86-64 with four-level
// paging and most 64-bit ARM kernels use, whose user half is 47 bits, 128 TiB.
inline constexpr int kDefaultVirtualAddressBits = 48;
