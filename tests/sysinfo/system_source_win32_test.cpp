// The Win32 snapshot source under Wine: the version each Windows release reports (set per
// program through Wine) through the name table and the version text, a manifest that declares
// Windows 10, the memory figures against the host's own, the directories and the shell library's
// version.
#include "directories.h"
#include "platform_text_win32.h"
#include "system_info.h"
#include "system_source_win32.h"
#include "wine_host.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace
{

// Runs a program and gives what it wrote to its standard output.
std::optional<std::string> outputOf(const std::string &program, const std::string &arguments)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return std::nullopt;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string line = "\"" + program + "\" " + arguments;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return std::nullopt;
    }
    std::string output;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0)
        output.append(buffer, n);
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The C run time writes its line ends as CR LF.
    std::string text;
    for (char c : output)
        if (c != '\r')
            text += c;
    return text;
}

TEST(Win32SystemSource, EachWindowsVersionThroughTheNameTableAndTheVersionText)
{
    // What Wine reports for each release it can stand for, and what the program shows for it.
    struct {
        const char *version;
        const char *shown; // name text, version text, raw numbers
    } const cases[] = {
        {"win95", "Windows NT \n4.0 (Build 67109814)\n4.0.67109814\n"}, // build 0x040003B6
        {"win98", "Windows ME \n4.10 (Build 67766446)\n4.10.67766446\n"},
        {"winme", "Windows ME \n4.90 (Build 73010104)\n4.90.73010104\n"},
        {"nt40", "Windows NT \n4.0 (Build 1381)\n4.0.1381\n"},
        {"win2k", "Windows 2000 \n5.0 (Build 2195)\n5.0.2195\n"},
        {"winxp", "Windows XP \n5.1 (Build 2600)\n5.1.2600\n"},
        {"win2003", "Windows 2000 \n5.2 (Build 3790)\n5.2.3790\n"},
        {"vista", "Windows Unknown Version\n6.0 (Build 6002)\n6.0.6002\n"},
        {"win7", "Windows Unknown Version\n6.1 (Build 7601)\n6.1.7601\n"},
        // Without a manifest that declares Windows 10, the version call says Windows 8.
        {"win10", "Windows Unknown Version\n6.2 (Build 9200)\n6.2.9200\n"},
    };
    for (const auto &c : cases) {
        const std::string probe =
            winehost::programDirectory() + "\\hostlens_sysinfo_" + c.version + ".exe";
        EXPECT_EQ(outputOf(probe, "version"), c.shown) << c.version;
    }
}

TEST(Win32SystemSource, AProgramThatDeclaresWindows10IsToldItsTrueVersion)
{
    const std::optional<std::string> shown =
        outputOf(winehost::programDirectory() + "\\hostlens_sysinfo_manifested.exe", "version");
    ASSERT_TRUE(shown);
    // Wine gives build 18362 for Windows 10; the test asks only for the version.
    EXPECT_EQ(shown->rfind("Windows Unknown Version\n10.0 (Build ", 0), 0u) << *shown;
    EXPECT_NE(shown->find("\n10.0."), std::string::npos) << *shown;
}

// A figure of the host's /proc/meminfo in bytes (Wine shows the Linux root as drive Z:).
std::optional<uint64_t> hostMeminfoBytes(const std::string &field)
{
    std::ifstream meminfo("Z:\\proc\\meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stoull(line.substr(field.size() + 1)) * 1024;
    }
    return std::nullopt;
}

TEST(Win32SystemSource, MemoryFiguresAreTheHostsAndThisProgramsAddressSpace)
{
    Win32SystemSource source;
    const MemoryStatus status = source.memoryStatus();
    // Wine reads the Linux host's figures; its total is the kernel's, to a page.
    const std::optional<uint64_t> hostTotal = hostMeminfoBytes("MemTotal");
    ASSERT_TRUE(hostTotal);
    EXPECT_NEAR(double(status.bytesTotalPhys), double(*hostTotal), 1 << 20);
    EXPECT_GT(status.bytesAvailPhys, 0u);
    EXPECT_LE(status.bytesAvailPhys, status.bytesTotalPhys);
    // Machines have more than the 32-bit call's 2 or 4 GB; the snapshot shows them whole.
    const Win32PlatformText text;
    const SystemInfo info(source, text);
    EXPECT_NEAR(double(info.MemoryTotal()), double(*hostTotal) / 1024, 1024);

    // The user-mode address space is this program's, from its lowest to its highest address.
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const uint64_t span = reinterpret_cast<uintptr_t>(system.lpMaximumApplicationAddress) -
                          reinterpret_cast<uintptr_t>(system.lpMinimumApplicationAddress) + 1;
    EXPECT_EQ(status.bytesTotalVirtual, span);
    // Windows takes what the program has reserved off the free figure; Wine gives a fixed figure
    // a little below the total, so only its range is checked.
    const AvailableMemory available = source.availableMemory();
    EXPECT_GT(available.bytesAvailVirtual, 0u);
    EXPECT_LE(available.bytesAvailVirtual, status.bytesTotalVirtual);
    EXPECT_GT(available.bytesAvailPhys, 0u);
}

TEST(Win32SystemSource, DirectoriesAreTheSystemsOwn)
{
    Win32SystemSource source;
    const Win32PlatformText text;
    char windir[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableA("windir", windir, MAX_PATH), 0u);
    EXPECT_EQ(WindowsDirectory(source, text), windir);
    // A 32-bit program is shown system32, as on 64-bit Windows.
    EXPECT_EQ(SystemDirectory(source, text), std::string(windir) + "\\system32");
}

TEST(Win32SystemSource, ShellLibraryVersionIsShlwapisOwn)
{
    Win32SystemSource source;
    const std::optional<ShellVersion> version = source.shellLibraryVersion();
    ASSERT_TRUE(version);
    EXPECT_GE(version->major, 5u);
    // Its build is the library file's (its major need not be: Windows 10's file says 10, the
    // call 6).
    char path[MAX_PATH];
    const HMODULE shlwapi = LoadLibraryA("Shlwapi.dll");
    ASSERT_NE(shlwapi, nullptr);
    GetModuleFileNameA(shlwapi, path, MAX_PATH);
    FreeLibrary(shlwapi);
    DWORD ignored = 0;
    std::string data(GetFileVersionInfoSizeA(path, &ignored), '\0');
    ASSERT_FALSE(data.empty());
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, DWORD(data.size()), data.data()));
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void **>(&fixed), &length));
    EXPECT_EQ(version->build, HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(SystemInfo(source, Win32PlatformText()).IEVersion(),
              "Internet Explorer " + std::to_string(version->major) + "." +
                  std::to_string(version->minor) + "." + std::to_string(version->build));
}

TEST(Win32SystemSource, ComputerNameIsTheHostsInCapitalsAtMost15Characters)
{
    // Wine names the computer after the Linux host: upper case, cut to the 15 characters of a
    // Windows computer name.
    std::ifstream hostnameFile("Z:\\proc\\sys\\kernel\\hostname");
    std::string host;
    ASSERT_TRUE(std::getline(hostnameFile, host));
    std::string expected = host.substr(0, 15);
    for (char &c : expected)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    Win32SystemSource source;
    EXPECT_EQ(source.computerName(), expected);
    EXPECT_EQ(SystemInfo(source, Win32PlatformText()).GetWinComputerName(), expected);
}

} // namespace
