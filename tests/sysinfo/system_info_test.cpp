/*
 * Checks SystemInfo, a snapshot that asks its source for the version, shell and memory when it is
 * built and answers from those copies afterwards. The computer name is the exception and is
 * queried at each call, while ReadFreeMemory bypasses the snapshot to fetch current figures. Tests
 * set fields of a fake source, build a SystemInfo and compare its texts and numbers; the fake's
 * call counters show when the system was asked. Fields must therefore be set before construction
 * to have an effect on the snapshot.
 */
#include "fake_platform_text.h"
#include "fake_system_source.h"
#include "system_info.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const FakePlatformText Text;

TEST(WindowsNameFor, NameTableComparesMinorVersionsExactly)
{
    // Minors are compared as whole numbers, so 4.1 and 4.10 are different versions with different
    // names. Under major 5, the minors other than 1 tried here share one name. The trailing spaces
    // belong to the names, and the unknown text has none.
    struct Case {
        int16_t major;
        int16_t minor;
        const char *name;
    };
    const Case cases[] = {
        {5, 1, "Windows XP "},
        {5, 0, "Windows 2000 "},
        {5, 2, "Windows 2000 "},
        {6, 0, "Windows Unknown Version"},
        {10, 0, "Windows Unknown Version"},
        {4, 0, "Windows NT "},
        {4, 1, "Windows 98 "},
        {4, 10, "Windows ME "},
        {4, 90, "Windows ME "},
        {3, 5, "Windows NT "},
        {3, 51, "Windows "},
        {3, 50, "Windows "},
        {0, 0, "Windows Unknown Version"},
        {-1, 1, "Windows Unknown Version"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowsNameFor(c.major, c.minor), c.name) << c.major << "." << c.minor;
}

TEST(SystemInfo, WindowsVersionIsNamedFromTheTableAndWrittenWhole)
{
    FakeSystemSource source;
    source.version = OsVersion{5, 1, 2600};
    SystemInfo info(source, Text);
    EXPECT_EQ(info.WinName(), "Windows XP ");
    EXPECT_EQ(info.WinVersion(), "5.1 (Build 2600)");

    // The build is the whole 32-bit field, high bits included, written as a signed number;
    // major and minor are narrowed to 16 bits.
    source.version = OsVersion{4, 10, 0x04000A00u};
    // 0x04000A00 is 67108864 + 2560; keeping just the low 16 bits would print 2560.
    EXPECT_EQ(SystemInfo(source, Text).WinVersion(), "4.10 (Build 67111424)");
    // The top bit is set, so 3221228472 reads as 3221228472 - 4294967296 = -1073738824.
    source.version = OsVersion{4, 90, 0xC0000BB8u};
    EXPECT_EQ(SystemInfo(source, Text).WinVersion(), "4.90 (Build -1073738824)");
    // The low 16 bits of 0x10005 are 5, and 0xFFFF as a signed 16-bit number is -1. The name is
    // looked up with these narrowed values, hence major 5 with a minor other than 1.
    source.version = OsVersion{0x10005u, 0xFFFFu, 1};
    SystemInfo wrapped(source, Text);
    EXPECT_EQ(wrapped.WinVersion(), "5.-1 (Build 1)");
    EXPECT_EQ(wrapped.WinName(), "Windows 2000 ");
}

TEST(SystemInfo, HostsOwnNameWinsOverTheTable)
{
    FakeSystemSource source;
    source.version = OsVersion{5, 10, 0}; // kernel 5.10, which the table would call Windows 2000
    source.name = "Debian GNU/Linux 11 (bullseye)";
    SystemInfo info(source, Text);
    // The host's name gets a trailing space, as the known names in the table have.
    EXPECT_EQ(info.WinName(), "Debian GNU/Linux 11 (bullseye) ");
    EXPECT_EQ(info.WinVersion(), "5.10 (Build 0)");
}

TEST(SystemInfo, FailedQueriesGiveTheFailureTexts)
{
    FakeSystemSource source;
    // With these queries failing the object is still built. The missing version reads as 0.0,
    // which the table does not know, so the name and the version text stay consistent.
    source.version.reset();
    source.shell.reset();
    source.computer.reset();
    SystemInfo info(source, Text);
    EXPECT_EQ(info.WinName(), "Windows Unknown Version");
    EXPECT_EQ(info.WinVersion(), "0.0 (Build 0)");
    EXPECT_EQ(info.IEVersion(), "Internet Explorer 0.0.0");
    EXPECT_EQ(info.GetWinComputerName(), "");
    EXPECT_EQ(info.MemoryTotal(), 0);
    EXPECT_EQ(info.VirtualMemoryFree(), 0);
}

TEST(SystemInfo, ShellVersionText)
{
    FakeSystemSource source;
    source.shell = ShellVersion{6, 0, 2900};
    EXPECT_EQ(SystemInfo(source, Text).IEVersion(), "Internet Explorer 6.0.2900");
    // The last part is written as a signed 32-bit number, so all bits set give -1.
    source.shell = ShellVersion{5, 50, 0xFFFFFFFFu};
    EXPECT_EQ(SystemInfo(source, Text).IEVersion(), "Internet Explorer 5.50.-1");
}

TEST(SystemInfo, KilobytesRoundToNearestTiesToEven)
{
    // Bytes are divided by 1024 and rounded; an exact half goes to the even neighbour, so 1.5 and
    // 2.5 both give 2. UINT64_MAX is just under 2^54 kB and rounds up to it; adding 512 before
    // dividing would wrap around there.
    struct Case {
        uint64_t bytes;
        int64_t kb;
    };
    const Case cases[] = {
        {0, 0},
        {511, 0},
        {512, 0}, // half: to even 0
        {513, 1},
        {1536, 2}, // 1.5 to even 2
        {2560, 2}, // 2.5 to even 2
        {2147483647, 2097152},
        {3221225472, 3145728},
        {4294967295, 4194304},
        {uint64_t{1} << 47, int64_t{1} << 37}, // a 128 TiB address space at its true size
        {UINT64_MAX, int64_t{1} << 54},
    };
    for (const Case &c : cases) {
        FakeSystemSource source;
        // The same figure in all four fields puts each property through the same rounding.
        source.memory = {c.bytes, c.bytes, c.bytes, c.bytes};
        SystemInfo info(source, Text);
        EXPECT_EQ(info.MemoryTotal(), c.kb) << c.bytes;
        EXPECT_EQ(info.MemoryFree(), c.kb) << c.bytes;
        EXPECT_EQ(info.VirtualMemoryTotal(), c.kb) << c.bytes;
        EXPECT_EQ(info.VirtualMemoryFree(), c.kb) << c.bytes;
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(ReadFreeMemory(source), (FreeMemory{c.kb, c.kb})) << c.bytes;
    }
}

TEST(SystemInfo, EachFigureComesFromItsOwnField)
{
    FakeSystemSource source;
    // Four different figures, so a property that read its neighbour's field would show a wrong
    // number.
    source.memory = {1024 * 1000, 1024 * 200, 1024 * 3000, 1024 * 40};
    SystemInfo info(source, Text);
    EXPECT_EQ(info.MemoryTotal(), 1000);
    EXPECT_EQ(info.MemoryFree(), 200);
    EXPECT_EQ(info.VirtualMemoryTotal(), 3000);
    EXPECT_EQ(info.VirtualMemoryFree(), 40);
    EXPECT_EQ(ReadFreeMemory(source), (FreeMemory{200, 40}));
}

TEST(SystemInfo, ReadingPropertiesNeverAsksTheSystemAgain)
{
    FakeSystemSource source;
    source.memory = {8u << 20, 4u << 20, 2u << 20, 1u << 20};
    SystemInfo info(source, Text);
    // A copy of the counters, compared again after the reads below to show that none of them
    // reached the source.
    const FakeSystemSource::Calls afterConstruction = source.calls;
    EXPECT_EQ(afterConstruction.osVersion, 1);
    EXPECT_EQ(afterConstruction.memoryStatus, 1);
    EXPECT_EQ(afterConstruction.shellLibraryVersion, 1);
    EXPECT_EQ(afterConstruction.computerName, 0);

    // The source now differs from the snapshot in memory and version; 1 byte rounds to 0 kB, so a
    // value read afresh could not pass for the old one.
    source.memory = {1, 1, 1, 1};
    source.version = OsVersion{4, 0, 1381};
    // The second pass shows that reading a property does not change what it gives next time.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(info.MemoryFree(), 4096);
        EXPECT_EQ(info.VirtualMemoryFree(), 1024);
        EXPECT_EQ(info.MemoryTotal(), 8192);
        EXPECT_EQ(info.VirtualMemoryTotal(), 2048);
        EXPECT_EQ(info.WinName(), "Windows XP ");
        EXPECT_EQ(info.WinVersion(), "5.1 (Build 2600)");
        EXPECT_EQ(info.IEVersion(), "Internet Explorer 6.0.2900");
    }
    EXPECT_EQ(source.calls, afterConstruction);

    // The live refresh and a new snapshot do see the change.
    EXPECT_EQ(ReadFreeMemory(source), (FreeMemory{0, 0}));
    EXPECT_EQ(source.calls.memoryStatus, 1); // the refresh asks for the free figures only
    EXPECT_EQ(SystemInfo(source, Text).WinName(), "Windows NT ");
}

TEST(SystemInfo, ComputerNameIsAskedAtEachCallUnderTheBufferRule)
{
    FakeSystemSource source;
    SystemInfo info(source, Text);
    EXPECT_EQ(info.GetWinComputerName(), "HOSTLENS-PC");
    // The same object shows the new name, unlike the properties held in the snapshot.
    source.computer = std::string("BUILD-07");
    EXPECT_EQ(info.GetWinComputerName(), "BUILD-07");
    EXPECT_EQ(source.calls.computerName, 2);

    source.computer = std::string(254, 'n');
    EXPECT_EQ(info.GetWinComputerName(), std::string(254, 'n'));
    source.computer = std::string(255, 'n'); // no room left for the terminating zero
    EXPECT_EQ(info.GetWinComputerName(), "");
    // A name that is really empty gives the same text as one that is too long, so callers cannot
    // tell them apart.
    source.computer = std::string();
    EXPECT_EQ(info.GetWinComputerName(), "");

    // The rule counts the 8-bit bytes; the name is decoded after it.
    source.computer = std::string(254, '\xe9');
    // The expected text is 508 bytes of UTF-8, twice the 254 bytes that were counted.
    std::string decoded;
    for (int i = 0; i < 254; ++i)
        decoded += "\xc3\xa9";
    EXPECT_EQ(info.GetWinComputerName(), decoded);
}

} // namespace
