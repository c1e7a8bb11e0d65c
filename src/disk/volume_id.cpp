/*
 * Extracts a 32-bit volume id from a raw first sector or from a by-uuid name, without any I/O. The
 * sector path tells NTFS, exFAT and FAT apart and reads the id at each format's own offset through
 * the little-endian helpers. These helpers check no bounds, so the size test in
 * VolumeIdFromBootSector must come first.
 */
#include "volume_id.h"

#include <algorithm>
#include <initializer_list>

namespace
{

uint32_t Le32(std::span<const unsigned char> s, size_t at)
{
    return static_cast<uint32_t>(s[at]) | static_cast<uint32_t>(s[at + 1]) << 8 |
           static_cast<uint32_t>(s[at + 2]) << 16 | static_cast<uint32_t>(s[at + 3]) << 24;
}

uint16_t Le16(std::span<const unsigned char> s, size_t at)
{
    return static_cast<uint16_t>(s[at] | s[at + 1] << 8);
}

bool Matches(std::span<const unsigned char> s, size_t at, std::string_view text)
{
    return std::equal(text.begin(), text.end(), s.begin() + at,
                      [](char c, unsigned char b) { return static_cast<unsigned char>(c) == b; });
}

std::optional<uint32_t> Hex(std::string_view digits)
{
    // Eight digits fill the 32 bits exactly, so the shift below never loses one.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(v);
    }
    return value;
}

} // namespace

bool HasVolumeId(std::string_view fsType)
{
    for (std::string_view t : {"vfat", "msdos", "fat", "exfat", "ntfs", "ntfs3", "fuseblk"}) {
        if (fsType == t)
            return true;
    }
    return false;
}

std::optional<uint32_t> VolumeIdFromBootSector(std::span<const unsigned char> s)
{
    if (s.size() < 512 || s[510] != 0x55 || s[511] != 0xAA)
        return std::nullopt;
    // NTFS and exFAT go before the FAT checks, which would refuse them: both leave the FAT count
    // at 0x10 zero.
    if (Matches(s, 3, "NTFS    "))
        return Le32(s, 0x48);
    if (Matches(s, 3, "EXFAT   "))
        return Le32(s, 0x64);

    // FAT: a sane BIOS parameter block first, then the extended boot record where it sits.
    const uint16_t bytesPerSector = Le16(s, 0x0B);
    const unsigned sectorsPerCluster = s[0x0D];
    // A power of two shares no bit with the number below it: 512 & 511 is 0, while 768 & 767 is
    // 512 and is refused.
    if (bytesPerSector < 512 || bytesPerSector > 4096 || (bytesPerSector & (bytesPerSector - 1)) ||
        sectorsPerCluster == 0 || (sectorsPerCluster & (sectorsPerCluster - 1)) || s[0x10] == 0)
        return std::nullopt;
    // FAT32 leaves the 16-bit FAT size zero and uses a 32-bit one, which pushes its extended boot
    // record further back.
    const bool fat32 = Le16(s, 0x16) == 0 && Le32(s, 0x24) != 0;
    const size_t signature = fat32 ? 0x42 : 0x26;
    if (s[signature] != 0x29 && s[signature] != 0x28)
        return std::nullopt;
    return Le32(s, signature + 1);
}

std::optional<uint32_t> VolumeIdFromUuidText(std::string_view uuid)
{
    if (uuid.size() == 9 && uuid[4] == '-') {
        const auto high = Hex(uuid.substr(0, 4));
        const auto low = Hex(uuid.substr(5, 4));
        if (high && low)
            return *high << 16 | *low;
        return std::nullopt;
    }
    // The upper half is parsed only to check its digits: 01D2C3B4A5968778 gives 0xA5968778.
    if (uuid.size() == 16 && Hex(uuid.substr(0, 8)))
        return Hex(uuid.substr(8, 8));
    return std::nullopt;
}
