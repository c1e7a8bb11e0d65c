/*
 * Checks the parsers that read facts about a Linux host from the text of os-release, the kernel
 * release, meminfo, statm and cpuinfo. The parsers take text rather than paths, so Fixture loads
 * sample files from the SYSINFO_FIXTURES folder and edge cases are written inline. The rule
 * running through the tests is that a value which is missing, cut off or too large comes back as
 * nullopt, not as a partial number.
 */
#include "proc_parsers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{

// Binary mode keeps carriage returns and zero bytes as they are in the file. A file that cannot be
// opened fails the calling test, which still goes on with an empty text.
std::string Fixture(const std::string &relative)
{
    std::ifstream in(std::string(SYSINFO_FIXTURES) + "/" + relative, std::ios::binary);
    EXPECT_TRUE(in.good()) << relative;
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

constexpr uint64_t KiB = 1024;

TEST(OsRelease, PrettyNameOfRealSystems)
{
    const struct {
        const char *file;
        const char *pretty;
    } cases[] = {
        {"roots/debian-12/usr/lib/os-release", "Debian GNU/Linux 12 (bookworm)"},
        {"os-release/ubuntu-22.04", "Ubuntu 22.04.4 LTS"},
        {"roots/fedora-39/usr/lib/os-release", "Fedora Linux 39 (Server Edition)"},
        {"os-release/alpine-3.19", "Alpine Linux v3.19"},
        {"os-release/crlf", "Alpine Linux v3.19"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OsReleaseValue(Fixture(c.file), "PRETTY_NAME"), c.pretty) << c.file;

    const std::string fedora = Fixture("roots/fedora-39/usr/lib/os-release");
    EXPECT_EQ(OsReleaseValue(fedora, "VERSION_ID"), "39");       // unquoted
    EXPECT_EQ(OsReleaseValue(fedora, "VERSION_CODENAME"), "");   // quoted empty
    EXPECT_EQ(OsReleaseValue(fedora, "NAME"), "Fedora Linux");   // not PRETTY_NAME's tail
    EXPECT_EQ(OsReleaseValue(fedora, "VERSION_"), std::nullopt); // whole keys only
}

TEST(OsRelease, QuotesAndEscapesAsTheShellReadsThem)
{
    const std::string text = Fixture("os-release/escapes");
    // Quotes and escapes are resolved but nothing is expanded: $HOME and `uname` stay as literal
    // text.
    EXPECT_EQ(OsReleaseValue(text, "PRETTY_NAME"),
              "Example \"Quoted\" Linux 1.0 $HOME `uname` \\o/ \\d");
    EXPECT_EQ(OsReleaseValue(text, "NAME"), "Example \"Quoted\" Linux");
    EXPECT_EQ(OsReleaseValue(text, "VERSION"), "1.0 (it's here)");
    EXPECT_EQ(OsReleaseValue(text, "VARIANT"), "Server Edition");
    EXPECT_EQ(OsReleaseValue(text, "BUILD_ID"), "20240101");
}

TEST(OsRelease, DamagedTextGivesNothingRatherThanAGuess)
{
    EXPECT_EQ(OsReleaseValue(Fixture("roots/damaged/etc/os-release"), "PRETTY_NAME"),
              std::nullopt); // cut inside its quotes
    EXPECT_EQ(OsReleaseValue("", "PRETTY_NAME"), std::nullopt);
    // The final backslash has no character to escape, so the whole value is refused, not just its
    // last character.
    EXPECT_EQ(OsReleaseValue("PRETTY_NAME=ends\\", "PRETTY_NAME"), std::nullopt);
    // The length is given because a plain literal would stop at the zero byte: 12 characters up to
    // the equals sign and 5 for the quoted a, zero, b make 17.
    EXPECT_EQ(OsReleaseValue(std::string("PRETTY_NAME=\"a\0b\"", 17), "PRETTY_NAME"),
              std::string("a\0b", 3));
    // A later valid assignment replaces an earlier one; a broken one does not.
    EXPECT_EQ(
        OsReleaseValue("PRETTY_NAME=one\nPRETTY_NAME=\"two\"\nPRETTY_NAME=\"thr", "PRETTY_NAME"),
        "two");
}

TEST(KernelRelease, NumbersAtTheFront)
{
    // Major and minor are both required and must stand at the very front; a missing third number
    // counts as 0, and whatever follows the numbers is ignored. So 6.9-rc1 gives 6, 9, 0, while a
    // lone 6 gives nothing.
    const struct {
        const char *release;
        std::optional<KernelRelease> parsed;
    } cases[] = {
        {"6.1.0-18-amd64", KernelRelease{6, 1, 0}},
        {"5.15.0-91-generic", KernelRelease{5, 15, 0}},
        {"6.18.44-fc-v4990", KernelRelease{6, 18, 44}},
        {"3.10.0-1160.el7.x86_64", KernelRelease{3, 10, 0}},
        {"5.15.153.1-microsoft-standard-WSL2", KernelRelease{5, 15, 153}},
        {"6.9-rc1", KernelRelease{6, 9, 0}},
        {"4.4", KernelRelease{4, 4, 0}},
        {"6", std::nullopt},
        {"", std::nullopt},
        {"linux-6.1", std::nullopt},
        {"4294967296.1.0", std::nullopt}, // does not fit 32 bits
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseKernelRelease(c.release), c.parsed) << c.release;
}

TEST(Meminfo, AvailableMemoryOfRealSystems)
{
    const std::string current = Fixture("roots/debian-12/proc/meminfo");
    const std::optional<uint64_t> available = KilobyteFieldBytes(current, "MemAvailable");
    // An assertion that ends the test, because the value is dereferenced below.
    ASSERT_TRUE(available);
    EXPECT_EQ(AvailableBytesFromMeminfo(current), available);
    EXPECT_GT(*KilobyteFieldBytes(current, "MemTotal"), *available);

    // Before MemAvailable existed: free + buffers + page cache.
    const std::string old = Fixture("roots/centos-6/proc/meminfo");
    EXPECT_EQ(KilobyteFieldBytes(old, "MemAvailable"), std::nullopt);
    // The three fields add up to 7202180 kB, and the result is in bytes.
    EXPECT_EQ(AvailableBytesFromMeminfo(old), (5153664 + 203116 + 1845400) * KiB);
    // Field names are whole: "Cached" is not "SwapCached".
    EXPECT_EQ(KilobyteFieldBytes(old, "Cached"), 1845400 * KiB);
    EXPECT_EQ(KilobyteFieldBytes(old, "HugePages_Total"), std::nullopt); // a count, not kB
}

TEST(Meminfo, EstimateNeverExceedsTheTotal)
{
    // 600 + 300 + 300 is 1200 kB, more than the total, so the estimate is held to 1000 kB.
    EXPECT_EQ(AvailableBytesFromMeminfo("MemTotal: 1000 kB\nMemFree: 600 kB\nBuffers: 300 kB\n"
                                        "Cached: 300 kB\n"),
              1000 * KiB);
    // Without MemTotal there is no cap, and the absent Buffers and Cached add nothing.
    EXPECT_EQ(AvailableBytesFromMeminfo("MemFree: 600 kB\n"), 600 * KiB);
}

TEST(Meminfo, TruncatedAndGarbledFiles)
{
    // Cut inside the MemAvailable line: that line is not read, the estimate stands in for it.
    const std::string truncated = Fixture("meminfo/truncated");
    EXPECT_EQ(KilobyteFieldBytes(truncated, "MemAvailable"), std::nullopt);
    // Here the estimate comes to MemFree alone.
    EXPECT_EQ(AvailableBytesFromMeminfo(truncated), KilobyteFieldBytes(truncated, "MemFree"));
    EXPECT_TRUE(KilobyteFieldBytes(truncated, "MemFree"));

    const std::string garbled = Fixture("roots/damaged/proc/meminfo");
    EXPECT_EQ(AvailableBytesFromMeminfo(garbled), std::nullopt);
    EXPECT_EQ(KilobyteFieldBytes(garbled, "MemTotal"), std::nullopt); // behind zero bytes
    EXPECT_EQ(AvailableBytesFromMeminfo(""), std::nullopt);
    // This is 2^54, and times 1024 it is exactly 2^64, one more than 64 bits can hold. The number
    // itself would still fit, so the check has to cover the multiplication.
    EXPECT_EQ(KilobyteFieldBytes("MemFree: 18014398509481984 kB\n", "MemFree"),
              std::nullopt); // kB that overflow 64 bits of bytes
    // Here the digits alone already exceed 64 bits, before any multiplication.
    EXPECT_EQ(KilobyteFieldBytes("MemFree: 99999999999999999999999 kB\n", "MemFree"), std::nullopt);
}

TEST(Statm, VmSizeOfRealProcesses)
{
    // The first number in statm counts pages, so the size depends on the page size passed in: 765
    // pages of 4096 bytes are 3133440 bytes, or 3060 kB, and the same text with 16384-byte pages
    // gives four times as much.
    const struct {
        const char *file;
        uint64_t pageBytes;
        std::optional<uint64_t> bytes;
    } cases[] = {
        {"roots/debian-12/proc/self/statm", 4096, 3060 * KiB}, // VmSize:  3060 kB
        {"roots/debian-12/proc/self/statm", 16384, 765 * 16384},
        {"roots/centos-6/proc/self/statm", 4096, 108332 * KiB},
        {"roots/damaged/proc/self/statm", 4096, std::nullopt}, // cut off inside its line
    };
    for (const auto &c : cases)
        EXPECT_EQ(VmSizeBytesFromStatm(Fixture(c.file), c.pageBytes), c.bytes) << c.file;

    // A readable first number is not enough: a leading space or a line holding just that number is
    // refused too.
    const char *const damaged[] = {
        "",
        "\n",
        " 765 404 375 5 0 123 0\n",
        "765\n",
        "-1 404 375 5 0 123 0\n",
        "18446744073709551615 1 1 1 0 1 0\n", // more bytes than 64 bits hold
    };
    for (const char *text : damaged)
        EXPECT_EQ(VmSizeBytesFromStatm(text, 4096), std::nullopt) << text;
    // A page size of 0 gives no value rather than a size of 0 bytes.
    EXPECT_EQ(VmSizeBytesFromStatm("765 404 375 5 0 123 0\n", 0), std::nullopt);
}

TEST(Cpuinfo, VirtualAddressWidth)
{
    EXPECT_EQ(VirtualAddressBits(Fixture("roots/debian-12/proc/cpuinfo")), 48);
    EXPECT_EQ(VirtualAddressBits(Fixture("roots/centos-6/proc/cpuinfo")), 48);
    EXPECT_EQ(VirtualAddressBits(Fixture("roots/fedora-39/proc/cpuinfo")), 57);
    EXPECT_EQ(VirtualAddressBits(Fixture("roots/damaged/proc/cpuinfo")), std::nullopt); // ARM
    // The line is well formed, but a width of 480 bits is out of range.
    EXPECT_EQ(VirtualAddressBits("address sizes\t: 46 bits physical, 480 bits virtual\n"),
              std::nullopt);
    // The 48 is complete, yet the line is cut inside the word after it, so it is not used.
    EXPECT_EQ(VirtualAddressBits("address sizes\t: 46 bits physical, 48 bi"), std::nullopt);

    // User space is half of the address range: 48 bits give 2^47 bytes, and 64 bits give 2^63,
    // which still fits the result. A width of 0 has no half and gives 0.
    EXPECT_EQ(UserAddressSpaceBytes(48), uint64_t{128} << 40); // 128 TiB
    EXPECT_EQ(UserAddressSpaceBytes(kDefaultVirtualAddressBits), uint64_t{1} << 47);
    EXPECT_EQ(UserAddressSpaceBytes(64), uint64_t{1} << 63);
    EXPECT_EQ(UserAddressSpaceBytes(0), 0u);
}

} // namespace
