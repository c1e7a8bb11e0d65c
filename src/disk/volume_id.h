#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The 32-bit volume id that FAT, exFAT and NTFS volumes carry, as their own tools show it.

// True for the filesystem types that may carry such an id (fuseblk: ntfs-3g and exfat-fuse).
bool HasVolumeId(std::string_view fsType);

// From the volume's first sector: FAT12/16/32 (extended boot signature 0x28 or 0x29), exFAT, and
// NTFS (the low 32 bits of its 64-bit serial, which is what its tools show).
std::optional<uint32_t> VolumeIdFromBootSector(std::span<const unsigned char> sector);

// From a name in /dev/disk/by-uuid: "ABCD-1234" (FAT, exFAT) is 0xABCD1234; sixteen hex digits
// (NTFS) give their low 32 bits. Any other form has no such id.
std::optional<uint32_t> VolumeIdFromUuidText(std::string_view uuid);

// A filesystem id (statfs f_fsid, two 32-bit words) folded to 32 bits.
inline uint32_t FoldFsid(uint32_t low, uint32_t high)
{
    return low ^ high;
}
