/*
 * Checks the Linux snapshot source from two sides. The host tests read the same facts from the
 * running machine by another route (uname, sysinfo, getrlimit, dladdr, /proc) and compare. The
 * fixture tests point the source at files under a chosen root, either stored ones or ones written
 * into a scratch directory, so the expected figures are known numbers. Address-space totals go
 * through ExpectedAddressSpace in both groups, because a limit on the test process lowers them
 * even when the files are fixtures.
 */
#include "directories.h"
#include "platform_text_linux.h"
#include "proc_parsers.h"
#include "scratch_dir.h"
#include "system_info.h"
#include "system_source_linux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// /proc writes "kB" but counts in units of 1024 bytes.
constexpr uint64_t KiB = 1024;
const LinuxPlatformText Text;

// Reads to the end of the stream instead of asking for a size, since files in /proc report a size
// of zero. A file that cannot be opened gives an empty string, which NamesThisMachine uses to move
// on to its second path.
std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The user-mode address space this process may have, by the adapter's rule.
uint64_t ExpectedAddressSpace(uint64_t width)
{
    rlimit limit{};
    // RLIM_INFINITY means no limit. A limit above the width changes nothing: with a width of 2^47,
    // a limit of 2^30 gives 2^30 and one of 2^50 gives 2^47.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return std::min<uint64_t>(limit.rlim_cur, width);
    return width;
}

// statm counts pages of the machine it is read on.
uint64_t PageBytes()
{
    return static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// The adapter's files under `root`, a directory laid out like the host's.
LinuxSystemPaths PathsUnderRoot(const std::string &root)
{
    // Starts from the default paths and prefixes them as plain strings, adding no separator. A
    // path left out here would mix the host's figures into a fixture's.
    LinuxSystemPaths p;
    for (std::string &path : p.osRelease)
        path = root + path;
    p.meminfo = root + p.meminfo;
    p.selfStatm = root + p.selfStatm;
    p.cpuinfo = root + p.cpuinfo;
    return p;
}

LinuxSystemSource UnderFixture(const std::string &root)
{
    return LinuxSystemSource(PathsUnderRoot(std::string(SYSINFO_FIXTURES) + "/roots/" + root));
}

TEST(LinuxSystemSourceHost, NamesThisMachine)
{
    LinuxSystemSource source;
    SystemInfo info(source, Text);

    // The name as a plain reading of the os-release file in use gives it.
    std::string osRelease = ReadAll("/etc/os-release");
    if (osRelease.empty())
        osRelease = ReadAll("/usr/lib/os-release");
    std::string pretty = "Linux";
    std::istringstream lines(osRelease);
    for (std::string line; std::getline(lines, line);) {
        // The loop runs on after a match, so the last PRETTY_NAME line wins. 12 is the length of
        // "PRETTY_NAME=".
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            pretty = line.substr(12);
            // Drops one character at each end, so "Fedora" in quotes goes from 8 characters to 6.
            // The size check keeps a lone quote from being cut twice.
            if (pretty.size() >= 2 && (pretty.front() == '"' || pretty.front() == '\''))
                pretty = pretty.substr(1, pretty.size() - 2);
        }
    }
    EXPECT_EQ(info.WinName(), pretty + " ");

    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    unsigned major = 0, minor = 0, patch = 0;
    // Two numbers are enough; a release without a third leaves patch at 0. A release of 6.8.12-x
    // is expected as "6.8 (Build 12)".
    ASSERT_GE(std::sscanf(u.release, "%u.%u.%u", &major, &minor, &patch), 2) << u.release;
    EXPECT_EQ(info.WinVersion(), std::to_string(major) + "." + std::to_string(minor) + " (Build " +
                                     std::to_string(patch) + ")")
        << u.release;

    EXPECT_EQ(info.IEVersion(), "Internet Explorer 0.0.0");

    // The zeroed buffer and the size one short of it keep a terminator in place even if the name
    // is cut.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(info.GetWinComputerName(), Utf8WithReplacement(host));
    EXPECT_FALSE(info.GetWinComputerName().empty());
}

TEST(LinuxSystemSourceHost, MemoryOfThisMachine)
{
    LinuxSystemSource source;
    SystemInfo info(source, Text);

    struct sysinfo si = {};
    ASSERT_EQ(sysinfo(&si), 0);
    // totalram counts in units of mem_unit bytes. It is widened first, so the product cannot
    // overflow where unsigned long has 32 bits.
    const uint64_t totalBytes = uint64_t{si.totalram} * si.mem_unit;
    EXPECT_EQ(info.MemoryTotal(), RoundKilobytes(KilobytesOf(totalBytes)));
    // The kernel's own total in /proc/meminfo, counted in the same pages.
    EXPECT_EQ(uint64_t(info.MemoryTotal()) * KiB,
              KilobyteFieldBytes(ReadAll("/proc/meminfo"), "MemTotal").value_or(0));
    EXPECT_GT(info.MemoryTotal(), 64 * 1024); // more than 64 MiB
    EXPECT_GT(info.MemoryFree(), 0);
    EXPECT_LE(info.MemoryFree(), info.MemoryTotal());

    const int bits =
        VirtualAddressBits(ReadAll("/proc/cpuinfo")).value_or(kDefaultVirtualAddressBits);
    // Programs get the lower half of the virtual addresses: 48 bits give 2^47 bytes, 57 bits give
    // 2^56.
    const uint64_t addressSpace = ExpectedAddressSpace(UserAddressSpaceBytes(bits));
    EXPECT_EQ(info.VirtualMemoryTotal(), RoundKilobytes(KilobytesOf(addressSpace)));
    EXPECT_GT(info.VirtualMemoryFree(), 0);
    // Strictly less, because this process always has something mapped.
    EXPECT_LT(info.VirtualMemoryFree(), info.VirtualMemoryTotal());

    const FreeMemory now = ReadFreeMemory(source);
    EXPECT_GT(now.MemoryFree, 0);
    EXPECT_LE(now.MemoryFree, info.MemoryTotal());
    EXPECT_GT(now.VirtualMemoryFree, 0);
    EXPECT_LT(now.VirtualMemoryFree, info.VirtualMemoryTotal());
}

TEST(LinuxSystemSourceHost, AvailableVirtualIsTheSpaceBesideVmSize)
{
    LinuxSystemSource source;
    const uint64_t space = source.memoryStatus().bytesTotalVirtual;
    // The mapped size may change between two readings (an allocation); take a pair that agrees.
    bool agreed = false;
    // The source's reading is bracketed by two readings of VmSize. Only when both agree is the
    // size in between known, and only then is the figure compared exactly. Five disagreeing pairs
    // fail the test.
    for (int attempt = 0; attempt < 5 && !agreed; ++attempt) {
        const std::optional<uint64_t> before =
            KilobyteFieldBytes(ReadAll("/proc/self/status"), "VmSize");
        const uint64_t available = source.availableMemory().bytesAvailVirtual;
        const std::optional<uint64_t> after =
            KilobyteFieldBytes(ReadAll("/proc/self/status"), "VmSize");
        ASSERT_TRUE(before && after);
        if (*before == *after) {
            EXPECT_EQ(available, space - *before);
            agreed = true;
        }
    }
    EXPECT_TRUE(agreed);
}

TEST(LinuxSystemSourceHost, EachReadingIsOfThatMoment)
{
    // The files stay open between readings; each reading must still see the process as it is.
    LinuxSystemSource source;
    constexpr uint64_t kMapped = uint64_t{64} << 20;
    const uint64_t before = source.availableMemory().bytesAvailVirtual;
    // PROT_NONE and MAP_NORESERVE take up address space without claiming memory, so the 64 MiB
    // show in the virtual figure alone.
    void *block =
        mmap(nullptr, kMapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    const uint64_t during = source.availableMemory().bytesAvailVirtual;
    munmap(block, kMapped);
    const uint64_t after = source.availableMemory().bytesAvailVirtual;
    // A little slack for the allocator's own mappings.
    constexpr double kSlack = 1 << 20;
    // Subtracted as doubles, so a figure that moved the wrong way gives a negative difference
    // instead of wrapping round.
    EXPECT_NEAR(double(before) - double(during), double(kMapped), kSlack);
    EXPECT_NEAR(double(after), double(before), kSlack);
}

TEST(LinuxSystemSourceHost, AddressSpaceLimitIsTheTotal)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The limit is lowered in a child, so it ends with that process and cannot starve later tests.
    // The child makes no gtest checks: it sends its numbers through the pipe and leaves by _exit,
    // which skips the exit handlers and buffered output copied from the parent.
    if (child == 0) {
        close(pipeFds[0]);
        LinuxSystemSource source;
        // What is mapped now is the total less the available. The limit adds 1 GiB and rounds down
        // to a whole MiB: 5 MiB and 12 KiB mapped give 1029 MiB.
        const uint64_t mapped =
            source.memoryStatus().bytesTotalVirtual - source.memoryStatus().bytesAvailVirtual;
        // Room for a little more than is mapped now.
        const uint64_t limitBytes = (mapped + (uint64_t{1} << 30)) & ~uint64_t{0xFFFFF};
        // Read first so that the hard limit is passed back unchanged; only the soft limit moves.
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = limitBytes;
        // Holds the limit set, the total seen and the available space seen. If setrlimit fails the
        // last two stay 0, and the parent's comparison fails.
        uint64_t answer[3] = {limitBytes, 0, 0};
        if (setrlimit(RLIMIT_AS, &limit) == 0) {
            const MemoryStatus m = source.memoryStatus();
            answer[1] = m.bytesTotalVirtual;
            answer[2] = m.bytesAvailVirtual;
        }
        const bool written = write(pipeFds[1], answer, sizeof answer) == sizeof answer;
        _exit(written ? 0 : 1);
    }
    // The parent must drop its own write end before reading; otherwise a child that died without
    // writing would leave read waiting forever.
    close(pipeFds[1]);
    uint64_t answer[3] = {};
    // The 24 bytes are fewer than PIPE_BUF, so they arrive in one piece and a single read is
    // enough.
    const ssize_t got = read(pipeFds[0], answer, sizeof answer);
    close(pipeFds[0]);
    int status = 0;
    // Reaped before the first assertion, since a failing ASSERT returns at once and would leave a
    // zombie.
    waitpid(child, &status, 0);
    ASSERT_EQ(got, ssize_t(sizeof answer));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(answer[1], answer[0]);
    EXPECT_GT(answer[2], 0u);
    EXPECT_LT(answer[2], answer[0]);
}

TEST(LinuxSystemSourceHost, DirectoriesOfThisMachine)
{
    LinuxSystemSource source;
    const std::string windows = WindowsDirectory(source, Text);
    EXPECT_EQ(windows, "/");
    EXPECT_TRUE(fs::is_directory(windows));

    // The directory of the C library this test runs on, as the loader reports it.
    Dl_info where{};
    // dladdr returns 0 on failure, unlike most calls here. Any function of the C library serves as
    // the address to look up.
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&gnu_get_libc_version), &where), 0);
    // Resolves links, as where /lib is a link to /usr/lib, so the directory expected is the real
    // one.
    const fs::path libc = fs::canonical(where.dli_fname);
    const std::string system = SystemDirectory(source, Text);
    EXPECT_EQ(system, libc.parent_path().string());
    EXPECT_TRUE(fs::is_directory(system));
    EXPECT_TRUE(fs::is_regular_file(fs::path(system) / libc.filename()));
}

TEST(LinuxSystemSourceFixtures, CurrentDebian)
{
    LinuxSystemSource source = UnderFixture("debian-12");
    EXPECT_EQ(source.osName(), "Debian GNU/Linux 12 (bookworm)"); // through /etc's link
    const AvailableMemory a = source.availableMemory();
    EXPECT_EQ(a.bytesAvailPhys, 24270164 * KiB);
    const uint64_t space = ExpectedAddressSpace(uint64_t{1} << 47);
    EXPECT_EQ(source.memoryStatus().bytesTotalVirtual, space);
    // The count of mapped pages comes off the total: with 4 KiB pages, 765 of them are 3133440
    // bytes.
    EXPECT_EQ(a.bytesAvailVirtual, space - 765 * PageBytes());
}

TEST(LinuxSystemSourceFixtures, OldSystemWithoutOsReleaseOrMemAvailable)
{
    LinuxSystemSource source = UnderFixture("centos-6");
    EXPECT_EQ(source.osName(), "Linux");
    const AvailableMemory a = source.availableMemory();
    // Without MemAvailable the figure is a sum of three, here 7202180 kB.
    EXPECT_EQ(a.bytesAvailPhys, (5153664 + 203116 + 1845400) * KiB);
    EXPECT_EQ(a.bytesAvailVirtual, ExpectedAddressSpace(uint64_t{1} << 47) - 27083 * PageBytes());
}

TEST(LinuxSystemSourceFixtures, OsReleaseOnlyUnderUsrAndNoProc)
{
    LinuxSystemSource source = UnderFixture("fedora-39");
    EXPECT_EQ(source.osName(), "Fedora Linux 39 (Server Edition)");
    const MemoryStatus m = source.memoryStatus();
    // A figure that cannot be read is zero. For the virtual one this matters: taking nothing off
    // the total would report the whole space as free.
    EXPECT_EQ(m.bytesAvailPhys, 0u);
    EXPECT_EQ(m.bytesAvailVirtual, 0u);
    EXPECT_EQ(m.bytesTotalVirtual, ExpectedAddressSpace(uint64_t{1} << 56)); // 57-bit CPU
}

TEST(LinuxSystemSourceFixtures, DamagedFilesHaveDefinedResults)
{
    LinuxSystemSource source = UnderFixture("damaged");
    // /etc/os-release is there but broken: it is still the one used, as os-release says.
    EXPECT_EQ(source.osName(), "Linux");
    const MemoryStatus m = source.memoryStatus();
    EXPECT_EQ(m.bytesAvailPhys, 0u);
    EXPECT_EQ(m.bytesAvailVirtual, 0u);
    EXPECT_EQ(m.bytesTotalVirtual, ExpectedAddressSpace(uint64_t{1} << 47)); // ARM: no width

    // A root that does not exist must still give a usable source, with the default name and zero
    // figures.
    LinuxSystemSource nothing = UnderFixture("no-such-root");
    EXPECT_EQ(nothing.osName(), "Linux");
    EXPECT_EQ(nothing.availableMemory(), AvailableMemory{});
    SystemInfo info(nothing, Text);
    EXPECT_EQ(info.WinName(), "Linux ");
    EXPECT_EQ(info.MemoryFree(), 0);
    EXPECT_GT(info.MemoryTotal(), 0); // sysinfo(2) still answers
}

TEST(LinuxSystemSourceFixtures, FilesRewrittenBetweenReadingsAreReadAnew)
{
    const testsupport::ScratchDir scratch("hostlens-sysinfo");
    ASSERT_TRUE(scratch.made());
    const std::string &root = scratch.path();
    fs::create_directories(root + "/proc/self");
    const auto write = [&](const char *meminfo, const char *statm) {
        scratch.write("proc/meminfo", meminfo);
        scratch.write("proc/self/statm", statm);
    };
    write("MemTotal:       24680656 kB\nMemFree:        16327772 kB\n"
          "MemAvailable:   24270164 kB\n",
          "27083 487 360 212 0 112 0\n");
    LinuxSystemSource source(PathsUnderRoot(root));
    // No cpuinfo is written under this root, so the source's own total is taken as the base for
    // the figures below.
    const uint64_t space = source.memoryStatus().bytesTotalVirtual;
    EXPECT_EQ(source.availableMemory(),
              (AvailableMemory{24270164 * KiB, space - 27083 * PageBytes()}));

    // Shorter texts: nothing of the old ones may be read behind them.
    write("MemTotal:       24680656 kB\nMemFree:         1327772 kB\nMemAvailable:    42 kB\n",
          "765 404 375 5 0 123 0\n");
    EXPECT_EQ(source.availableMemory(), (AvailableMemory{42 * KiB, space - 765 * PageBytes()}));

    // Emptied: no figure to read.
    write("", "");
    // Both figures drop to zero; neither the previous values nor the whole address space may
    // appear.
    EXPECT_EQ(source.availableMemory(), AvailableMemory{});
}

// The width is read only as far as its line; a line that a read cuts in two still counts whole.
TEST(LinuxSystemSourceFixtures, TheAddressWidthLineIsReadWholeWhereverAReadEnds)
{
    const testsupport::ScratchDir scratch("hostlens-sysinfo");
    ASSERT_TRUE(scratch.made());
    fs::create_directories(scratch.path("proc"));
    const std::string line = "address sizes\t: 46 bits physical, 57 bits virtual\n";
    // The line is 50 bytes long. A read of 4096 bytes would end 20 bytes into it, one byte into
    // it, or exactly before it; the last case lies well beyond.
    for (const size_t cut : {size_t{4096 - 20}, size_t{4096 - 1}, size_t{4096}, size_t{9000}}) {
        SCOPED_TRACE(cut);
        // A first record with a flags line long enough to put the width line at `cut`.
        std::string record = "processor\t: 0\nflags\t\t: ";
        // Fills up to the cut, less one for the newline. The text so far is 23 bytes, so a cut of
        // 4096 takes 4072 letters.
        record += std::string(cut - record.size() - 1, 'f') + "\n";
        // The second processor claims 48 bits, so a reader that took the last record would answer
        // 2^47 and fail.
        record += line + "\nprocessor\t: 1\naddress sizes\t: 46 bits physical, 48 bits virtual\n";
        scratch.write("proc/cpuinfo", record);
        LinuxSystemSource source(PathsUnderRoot(scratch.path()));
        EXPECT_EQ(source.memoryStatus().bytesTotalVirtual, ExpectedAddressSpace(uint64_t{1} << 56));
    }
}

TEST(LinuxSystemSourceFixtures, ANameThatIsNotUtf8IsShownWithReplacementCharacters)
{
    const testsupport::ScratchDir scratch("hostlens-sysinfo");
    ASSERT_TRUE(scratch.made());
    fs::create_directories(scratch.path("etc"));
    // The byte E9 followed by a space is not valid UTF-8 and becomes U+FFFD (EF BF BD). The valid
    // pair C3 A9 must come through untouched.
    scratch.write("etc/os-release", "PRETTY_NAME=\"Caf\xe9 OS \xc3\xa9\"\n");
    LinuxSystemSource source(PathsUnderRoot(scratch.path()));
    EXPECT_EQ(source.osName(), "Caf\xef\xbf\xbd OS \xc3\xa9");
}

TEST(LinuxSystemSourceFixtures, SpecialFilesAreNotRead)
{
    LinuxSystemPaths paths;
    // /dev/zero has no end, so reading it to the end would never return; the other paths here are
    // directories.
    paths.osRelease = {"/dev/zero", "/proc/self"};
    paths.meminfo = "/dev/zero";
    paths.selfStatm = "/proc";
    LinuxSystemSource source(paths);
    EXPECT_EQ(source.osName(), "Linux");
    EXPECT_EQ(source.availableMemory(), AvailableMemory{});
}

} // namespace
