// What every Win32 test relies on from scripts/wine-env.sh: its settings in the registry, the
// Windows version of this program's AppDefaults key, and a crash that ends the crashing program
// (with Wine's crash dialog a fault would hang its test instead of failing it).
#include "wine_host.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

// Gives nothing if the value is missing, is not a string or does not fit the buffer. RegGetValueA
// terminates the strings it returns, so the buffer can be read as a C string.
std::optional<std::string> readText(const char *key, const char *name)
{
    char data[1024];
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, &type, data, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return std::string(data);
}

// Keeps a missing value apart from a stored 0, which the crash dialog check below depends on.
std::optional<DWORD> readNumber(const char *key, const char *name)
{
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &data, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return data;
}

} // namespace

TEST(WineHarness, ImportsTheSettingsTheTestsRelyOn)
{
    EXPECT_EQ(readText("Software\\Wine\\X11 Driver", "Managed"), "N");
    EXPECT_EQ(readNumber("Software\\Wine\\WineDbg", "ShowCrashDialog"), 0u);
    const auto browsers = readText("Software\\Wine\\WineBrowser", "Browsers");
    ASSERT_TRUE(browsers);
    EXPECT_NE(browsers->find("wine-link-opener.sh"), std::string::npos) << *browsers;
}

TEST(WineHarness, ReportsTheWindowsVersionOfThisProgramsAppDefaultsKey)
{
    // The size field must be set before the call, as it tells GetVersionExA which structure it was
    // given. 5.1 build 2600 is Windows XP.
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.dwBuildNumber, 2600u);
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
}

TEST(WineHarness, ACrashingProgramEndsInsteadOfWaitingOnACrashDialog)
{
    // Quoted because the directory may contain spaces.
    std::string commandLine =
        '"' + winehost::programDirectory() + "\\hostlens_crash_probe.exe" + '"';
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // Its backtrace would only clutter this test's output.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // The handle must be inheritable, and CreateProcessA must be told to inherit, for the child to
    // use it.
    HANDLE nul =
        CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(nul, INVALID_HANDLE_VALUE);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               nullptr, &startup, &process))
        << GetLastError();
    CloseHandle(nul);
    CloseHandle(process.hThread);
    const DWORD waited = WaitForSingleObject(process.hProcess, 60000);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    // A program still running is ended and its handle closed before the assertions, because a
    // failing ASSERT returns at once. The wait is asserted first: the exit code of a running
    // process is STILL_ACTIVE, which is not zero either.
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "the crashed program is still running after a minute";
    // The probe returns 0 if it gets past its exception, so any other code shows that the
    // exception ended it.
    EXPECT_NE(exitCode, 0u);
}

TEST(WineHarness, RunsHostCommandsForTheTestsToCompareWith)
{
    // Both lines must arrive, which shows that the redirection covers the whole command and not
    // just its last part.
    EXPECT_EQ(winehost::commandOutput("echo one; echo two"), "one\ntwo\n");
    EXPECT_EQ(winehost::commandOutput("printf %s \"quoted\""), std::nullopt);
    EXPECT_EQ(winehost::windowsPath("/tmp/a b"), "Z:\\tmp\\a b");
}
