// The Win32 registry and file test under Wine, and the System Information launcher over them
// with the real launcher: values of each type and size (put into the test prefix by the
// harness's registry batch) read back through the adapter and through GetKeyValue; ordinary,
// hidden and system files and folders; the tool found through either of its two keys, and the
// message when neither names one.
#include "file_probe_win32.h"
#include "registry_win32.h"
#include "sys_info_launcher.h"

#include "command_launch_win32.h"
#include "fake_message_box.h"
#include "platform_text_win32.h"
#include "wine_host.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;

constexpr const char *kTestKey = "SOFTWARE\\Hostlens Test";

TEST(Win32Registry, ReadsEachValueAsTheSystemStoresIt)
{
    Win32Registry registry;
    RegHandle key = 0;
    ASSERT_EQ(registry.RegOpenKeyExA(Reg::LocalMachine, kTestKey, 0, Reg::AccessRead, key),
              Reg::Success);
    ASSERT_NE(key, 0u);

    struct {
        const char *name;
        std::int32_t status;
        std::uint32_t type;
        std::uint32_t byteCount;
    } const cases[] = {
        {"Text", Reg::Success, Reg::TypeText, 67}, // 66 characters and the terminating zero
        {"Empty", Reg::Success, Reg::TypeText, 0},
        {"Number", Reg::Success, Reg::TypeDword, 4},
        {"Expandable", Reg::Success, Reg::TypeExpandableText, 9},
        {"Binary", Reg::Success, Reg::TypeBinary, 3},
        {"Multi", Reg::Success, Reg::TypeMultiText, 5},
        {"Fits", Reg::Success, Reg::TypeText, 1024},
        {"TooLong", Reg::MoreData, Reg::TypeText, 1025}, // the size it would need
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t data[1024] = {};
        std::uint32_t type = 0;
        std::uint32_t count = sizeof data;
        EXPECT_EQ(registry.RegQueryValueExA(key, c.name, type, data, count), c.status);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(count, c.byteCount);
        // Without a buffer only the size is told.
        count = 0;
        EXPECT_EQ(registry.RegQueryValueExA(key, c.name, type, nullptr, count), Reg::Success);
        EXPECT_EQ(count, c.byteCount);
    }
    // A text stored without its terminating zero: Wine adds one as it converts the stored text to
    // the ANSI code page, and counts it, so the reader sees either form.
    std::uint8_t unterminated[8] = {};
    std::uint32_t type = 0;
    std::uint32_t textCount = sizeof unterminated;
    ASSERT_EQ(registry.RegQueryValueExA(key, "Unterminated", type, unterminated, textCount),
              Reg::Success);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(unterminated), 3), "ABC");
    EXPECT_TRUE(textCount == 3 || (textCount == 4 && unterminated[3] == 0)) << textCount;

    std::uint8_t number[4] = {};
    std::uint32_t count = sizeof number;
    ASSERT_EQ(registry.RegQueryValueExA(key, "Number", type, number, count), Reg::Success);
    EXPECT_EQ(std::vector<int>(number, number + 4), (std::vector<int>{0x05, 0x01, 0x00, 0x00}));
    count = sizeof number;
    EXPECT_EQ(registry.RegQueryValueExA(key, "No such value", type, number, count),
              Reg::FileNotFound);

    EXPECT_EQ(registry.RegCloseKey(key), Reg::Success);
    EXPECT_EQ(registry.RegCloseKey(0), Reg::InvalidHandle);
    EXPECT_EQ(registry.RegCloseKey(Reg::LocalMachine), Reg::InvalidHandle);
    RegHandle missing = 12345;
    EXPECT_EQ(registry.RegOpenKeyExA(Reg::LocalMachine, "SOFTWARE\\Hostlens No Such Key", 0,
                                     Reg::AccessRead, missing),
              Reg::FileNotFound);
    EXPECT_EQ(missing, 0u);
}

TEST(Win32Registry, GetKeyValueReadsTextsAndNumbersInTheAnsiCodePage)
{
    Win32Registry registry;
    const Win32PlatformText text;
    struct {
        const char *name;
        KeyLookup lookup;
        std::string value;
    } const cases[] = {
        {"Text", KeyLookup::Found,
         "C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo\\msinfo32.exe"},
        {"Unterminated", KeyLookup::Found, "ABC"},
        {"Accented", KeyLookup::Found, "Caf\xC3\xA9"}, // é, byte E9 in code page 1252
        {"Number", KeyLookup::Found, "261"},
        {"TopBit", KeyLookup::Found, "2147483649"},
        {"Fits", KeyLookup::Found, std::string(1023, 'x')},
        {"TooLong", KeyLookup::NotFound, ""},
        {"Expandable", KeyLookup::NotFound, ""},
        {"Binary", KeyLookup::NotFound, ""},
        {"Multi", KeyLookup::NotFound, ""},
        {"No such value", KeyLookup::NotFound, ""},
    };
    for (const auto &c : cases) {
        std::string value = "before";
        EXPECT_EQ(GetKeyValue(registry, text, Reg::LocalMachine, kTestKey, c.name, value), c.lookup)
            << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    std::string untouched = "before";
    EXPECT_EQ(GetKeyValue(registry, text, Reg::LocalMachine, kTestKey, "Empty", untouched),
              KeyLookup::NoData);
    EXPECT_EQ(untouched, "before");
}

TEST(Win32FileProbe, OnlyOrdinaryFilesCount)
{
    const winehost::ScratchFolder scratch("hostlens about");
    Win32FileProbe probe;
    const std::string plain = scratch.file("MSINFO32.EXE");
    EXPECT_TRUE(probe.isOrdinaryFile(plain));
    EXPECT_TRUE(probe.isOrdinaryFile(scratch.file("read only.exe", FILE_ATTRIBUTE_READONLY)));
    // Names are matched as Windows matches them, whatever their case.
    EXPECT_TRUE(probe.isOrdinaryFile(scratch.dir() + "\\msinfo32.exe"));
    EXPECT_FALSE(probe.isOrdinaryFile(scratch.file("hidden.exe", FILE_ATTRIBUTE_HIDDEN)));
    EXPECT_FALSE(probe.isOrdinaryFile(scratch.file("system.exe", FILE_ATTRIBUTE_SYSTEM)));
    EXPECT_FALSE(probe.isOrdinaryFile(scratch.folder("folder.exe")));
    EXPECT_FALSE(probe.isOrdinaryFile(scratch.dir() + "\\missing.exe"));
    EXPECT_FALSE(probe.isOrdinaryFile(scratch.dir() + "\\*.EXE"));
    EXPECT_FALSE(probe.isOrdinaryFile(scratch.dir() + "\\MSINFO32.EX?"));
    EXPECT_FALSE(probe.isOrdinaryFile(""));
}

// Whether a file appears.
bool waitForFile(const std::string &path)
{
    return winehost::waitForFile(path).has_value();
}

std::string contentOf(const std::string &path)
{
    return winehost::readFile(path).value_or("");
}

// The two entries the launcher looks the tool up in, set for one test and taken away after it.
// Wine's prefix has the first key without its value and no second key, which is also the state
// they are left in.
class Win32SysInfoLauncher : public ::testing::Test
{
protected:
    void TearDown() override
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SysInfoKeys::PathKey, 0, KEY_SET_VALUE, &key) ==
            ERROR_SUCCESS) {
            RegDeleteValueA(key, SysInfoKeys::PathValue);
            RegCloseKey(key);
        }
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, SysInfoKeys::LocationKey);
    }
    static void set(const char *keyName, const char *valueName, const std::string &value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, valueName, 0, REG_SZ,
                                 reinterpret_cast<const BYTE *>(value.c_str()),
                                 DWORD(value.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // Runs the More System Info... command over the real registry, file test and launcher.
    void startSysInfo()
    {
        Win32Registry registry;
        const Win32PlatformText text;
        Win32FileProbe files;
        Win32CommandLauncher launcher;
        StartSysInfo(registry, text, files, launcher, boxes);
    }
    // A copy of the probe program standing in for the tool.
    std::string tool(const std::string &path)
    {
        EXPECT_TRUE(
            CopyFileA(winehost::windowsPath(HOSTLENS_LAUNCH_PROBE).c_str(), path.c_str(), FALSE))
            << path;
        return path;
    }

    // A scratch folder per test, removed with all it holds.
    winehost::ScratchFolder scratch{"hostlens about"};
    FakeMessageBox boxes;
};

TEST_F(Win32SysInfoLauncher, TheFirstEntrysPathIsLaunchedUnquotedInANormalWindow)
{
    const std::string path = tool(scratch.folder("Microsoft Shared") + "\\msinfo32.exe");
    set(SysInfoKeys::PathKey, SysInfoKeys::PathValue, path);
    // Not looked at once the first entry names the tool.
    set(SysInfoKeys::LocationKey, SysInfoKeys::LocationValue, scratch.folder("second"));
    tool(scratch.dir() + "\\second\\MSINFO32.EXE");
    startSysInfo();
    ASSERT_TRUE(waitForFile(path + ".report")) << "the tool was not started";
    EXPECT_EQ(contentOf(path + ".report"), "show 1 1\n");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(GetFileAttributesA((scratch.dir() + "\\second\\MSINFO32.EXE.report").c_str()),
              INVALID_FILE_ATTRIBUTES);
}

TEST_F(Win32SysInfoLauncher, TheSecondEntrysFolderIsLaunchedWhenItHoldsTheTool)
{
    for (const std::string suffix : {"", "\\"}) {
        SCOPED_TRACE("folder ending in '" + suffix + "'");
        const std::string folder = scratch.folder("MSInfo" + std::to_string(suffix.size()));
        const std::string path = tool(folder + "\\MSINFO32.EXE");
        set(SysInfoKeys::LocationKey, SysInfoKeys::LocationValue, folder + suffix);
        startSysInfo();
        EXPECT_TRUE(waitForFile(path + ".report")) << "the tool was not started";
        EXPECT_TRUE(boxes.shown.empty());
    }
}

TEST_F(Win32SysInfoLauncher, WithoutAToolTheMessageShows)
{
    const FakeMessageBox::Shown unavailable{SysInfoKeys::UnavailableText, MsgBoxStyle::OkOnly};
    // Wine's own registry names no tool.
    startSysInfo();
    // A folder without the tool, then a first entry naming a program that is not there (the
    // second entry is then not tried, though its folder now holds the tool).
    set(SysInfoKeys::LocationKey, SysInfoKeys::LocationValue, scratch.folder("empty"));
    startSysInfo();
    const std::string second = tool(scratch.dir() + "\\empty\\MSINFO32.EXE");
    set(SysInfoKeys::PathKey, SysInfoKeys::PathValue, scratch.dir() + "\\gone\\msinfo32.exe");
    startSysInfo();
    EXPECT_EQ(boxes.shown,
              (std::vector<FakeMessageBox::Shown>{unavailable, unavailable, unavailable}));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(GetFileAttributesA((second + ".report").c_str()), INVALID_FILE_ATTRIBUTES);
}

} // namespace
