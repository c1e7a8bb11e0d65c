/*
 * Checks that a volume's 32-bit id comes out the same from its boot sector and from the UUID text
 * blkid prints. FAT images are made with the real tools and read both ways, while NTFS and exFAT
 * sectors are built in memory by the small helpers, which start from a signed blank sector and
 * write fields into it. The last test feeds both readers damaged, short or foreign input and
 * expects no id.
 */
#include "run_tool.h"
#include "volume_id.h"
#include "volume_facts_linux.h"

#include <gtest/gtest.h>

#include <array>

namespace
{

using Sector = std::array<unsigned char, 512>;

Sector SignedSector()
{
    Sector s{};
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

// Copies the bytes alone, with no padding or terminator, and does not check the range: at +
// text.size() must stay within 512. Callers pad the names to eight characters themselves.
void Put(Sector &s, size_t at, std::string_view text)
{
    std::copy(text.begin(), text.end(), s.begin() + at);
}

// Lowest byte first: 0x89ABCDEF at 0x48 is stored as EF CD AB 89 in 0x48 to 0x4B.
void PutLe32(Sector &s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Volumes made by the FAT tools, read back as the boot sector holds the id and as blkid names it.
TEST(VolumeId, FatVolumesMadeByMkfsMatchTheirTools)
{
    if (FindTool("mkfs.vfat").empty() || FindTool("blkid").empty())
        GTEST_SKIP() << "mkfs.vfat or blkid is not installed";
    testsupport::ScratchDir dir{"hostlens-disk"};
    ASSERT_TRUE(dir.made());
    struct {
        const char *fat;
        const char *sizeKb;
        const char *id;
        uint32_t value;
    } const cases[] = {
        {"12", "4096", "1234ABCD", 0x1234ABCD},
        {"16", "32768", "DEADBEEF", 0xDEADBEEF},
        {"32", "65536", "0000FFFF", 0x0000FFFF},
    };
    for (const auto &c : cases) {
        const std::string image = dir.path(std::string("fat") + c.fat + ".img");
        // With -C the tool creates the image itself and takes its size last, in KiB, so 32768 is a
        // 32 MiB file.
        const ToolResult made =
            RunTool("mkfs.vfat", {"-C", "-F", c.fat, "-i", c.id, image, c.sizeKb});
        ASSERT_TRUE(made.ok()) << made.err;
        EXPECT_EQ(ReadBootSectorVolumeId(image), c.value) << "FAT" << c.fat;
        // -p makes blkid probe the image itself instead of answering from its cache. RunTool has
        // cut the trailing newline, so the text can go to the parser as it is.
        const ToolResult shown = RunTool("blkid", {"-p", "-o", "value", "-s", "UUID", image});
        ASSERT_TRUE(shown.ok()) << shown.err;
        EXPECT_EQ(VolumeIdFromUuidText(shown.out), c.value) << shown.out;
    }
}

TEST(VolumeId, NtfsAndExfatBootSectors)
{
    Sector ntfs = SignedSector();
    Put(ntfs, 3, "NTFS    ");
    PutLe32(ntfs, 0x48, 0x89ABCDEF); // the 64-bit serial 0x0123456789ABCDEF
    // The high half goes four bytes further on and must not show in the id.
    PutLe32(ntfs, 0x4C, 0x01234567);
    EXPECT_EQ(VolumeIdFromBootSector(ntfs), 0x89ABCDEFu);
    EXPECT_EQ(VolumeIdFromUuidText("0123456789ABCDEF"), 0x89ABCDEFu); // as blkid names it

    Sector exfat = SignedSector();
    Put(exfat, 3, "EXFAT   ");
    PutLe32(exfat, 0x64, 0x5A3C0F1E);
    EXPECT_EQ(VolumeIdFromBootSector(exfat), 0x5A3C0F1Eu);
}

TEST(VolumeId, RefusesWhatIsNoSuchVolume)
{
    EXPECT_EQ(VolumeIdFromBootSector(SignedSector()), std::nullopt); // no BIOS parameter block
    Sector unsigned_ = SignedSector();
    Put(unsigned_, 3, "NTFS    ");
    // The NTFS name stays in place, so the broken signature alone must cause the refusal.
    unsigned_[511] = 0;
    EXPECT_EQ(VolumeIdFromBootSector(unsigned_), std::nullopt);
    const Sector zeros{};
    // A span of 100 bytes ends long before the signature at 510.
    EXPECT_EQ(VolumeIdFromBootSector(std::span(zeros).first(100)), std::nullopt);
    EXPECT_EQ(ReadBootSectorVolumeId("/nonexistent/device"), std::nullopt);
    EXPECT_EQ(ReadBootSectorVolumeId("/dev/null"), std::nullopt); // nothing to read

    // Lower-case digits count as well, but the dash and the 4+4 length are required.
    EXPECT_EQ(VolumeIdFromUuidText("abcd-1234"), 0xABCD1234u);
    for (const char *text : {"", "ABCD1234", "ABCD-12345", "GHIJ-1234", "ABCD-12 4",
                             "1d2f9a6b-0c3e-4f5a-9b7c-8d6e5f4a3b2c", "0123456789ABCDEG"})
        EXPECT_EQ(VolumeIdFromUuidText(text), std::nullopt) << text;
}

} // namespace
