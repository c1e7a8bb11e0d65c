// The pure parts of the sysfs and volume readers: attribute texts, statfs figures and the
// by-uuid links, without a kernel.
#include "sysfs_block_linux.h"
#include "volume_facts_linux.h"

#include <gtest/gtest.h>

namespace
{

TEST(SysfsAttributes, DeviceNumbers)
{
    // Sysfs writes a device number as major:minor, so 8:17 gives {8, 17}.
    EXPECT_EQ(ParseDevNumber("8:17"), (DevNumber{8, 17}));
    EXPECT_EQ(ParseDevNumber("259:0"), (DevNumber{259, 0}));
    // A refused text yields a default DevNumber rather than an error. The whole text must fit the
    // form, so even a blank at either end is refused, and 99999999999 does not fit in 32 bits.
    for (const char *text :
         {"", ":", "8:", ":17", "8-17", "8:17 ", " 8:17", "8:17:1", "-8:17", "8:99999999999"})
        EXPECT_EQ(ParseDevNumber(text), (DevNumber{})) << text;
}

TEST(SysfsAttributes, SizesCountFiveHundredTwelveByteSectors)
{
    EXPECT_EQ(ParseSectorCount("0"), 0u); // an empty drive
    EXPECT_EQ(ParseSectorCount("2048"), 1048576u);
    // 36028797018963967 is 2^55 - 1, the largest count whose bytes still fit: times 512 it is 2^64
    // - 512. One sector more would make exactly 2^64 and wrap, so the next list expects 0 for it.
    EXPECT_EQ(ParseSectorCount("36028797018963967"), 36028797018963967ull * 512);
    for (const char *text : {"", "x", "12x", "-1", "36028797018963968", "99999999999999999999"})
        EXPECT_EQ(ParseSectorCount(text), 0u) << text;
}

TEST(SysfsAttributes, VirtualDisks)
{
    for (const char *name : {"loop0", "ram1", "zram0", "dm-3", "md127", "nbd0"})
        EXPECT_TRUE(IsVirtualDiskName(name)) << name;
    for (const char *name : {"sda", "sr0", "nvme0n1", "mmcblk0", "vda"})
        EXPECT_FALSE(IsVirtualDiskName(name)) << name;
}

TEST(VolumeFigures, FragmentSizeElseBlockSizeAndTheFoldedId)
{
    // The two id halves are folded with XOR: 0x12345678 ^ 0x0000FFFF is 0x1234A987. The fragment
    // size 4096 wins over the block size 512, which counts only when the former is 0, as in the
    // next check.
    EXPECT_EQ(VolumeFactsOf(10, 20, 4096, 512, 0x12345678, 0x0000FFFF),
              (VolumeFacts{10, 20, 4096, 0x1234A987}));
    EXPECT_EQ(VolumeFactsOf(10, 20, 0, 512, 7, 0), (VolumeFacts{10, 20, 512, 7}));
    // Beyond 32 bits: 4 TiB in 4 KiB blocks; beyond 64 bits, the true size all the same.
    EXPECT_EQ(VolumeFactsOf(1ull << 30, 1ull << 30, 4096, 4096, 0, 0).bytesTotal(), 0x1p42);
    const VolumeFacts huge = VolumeFactsOf(1ull << 53, UINT64_MAX, 4096, 4096, 0, 0);
    // 2^53 blocks of 2^12 bytes make 2^65, which only a floating-point result can hold.
    EXPECT_EQ(huge.bytesAvailable(), 0x1p65);
    EXPECT_EQ(huge.bytesTotal(), 0x1p76);
}

TEST(VolumeFigures, VolumeIdFromTheByUuidLinks)
{
    const std::vector<std::pair<std::string, std::string>> links{
        {"1d2f9a6b-0c3e-4f5a-9b7c-8d6e5f4a3b2c", "../../nvme0n1p2"},
        {"4E21-9F3C", "../../nvme0n1p1"},
        {"ABCD-1234", "../../sdb1"},
        {"0123456789ABCDEF", "../../sdc2"},
    };
    EXPECT_EQ(VolumeIdFromUuidLinks(links, "nvme0n1p1"), 0x4E219F3Cu);
    EXPECT_EQ(VolumeIdFromUuidLinks(links, "sdb1"), 0xABCD1234u);
    // Of a 16-digit serial only the low 32 bits are kept, the last eight digits.
    EXPECT_EQ(VolumeIdFromUuidLinks(links, "sdc2"), 0x89ABCDEFu);
    EXPECT_EQ(VolumeIdFromUuidLinks(links, "nvme0n1p2"), std::nullopt); // an ext4 UUID
    // The link's last component must match whole: sdb does not pick up the entry of its partition
    // sdb1.
    EXPECT_EQ(VolumeIdFromUuidLinks(links, "sdb"), std::nullopt);
    EXPECT_EQ(VolumeIdFromUuidLinks({}, "sdb1"), std::nullopt);
}

} // namespace
