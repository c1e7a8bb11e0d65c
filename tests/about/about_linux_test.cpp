// The Linux registry view on fixture PATH folders and on this machine, the existence test on
// real files of every kind, and the whole road from the view to a launched tool.
#include "command_launch_linux.h"
#include "fake_message_box.h"
#include "file_probe_linux.h"
#include "posixio.h"
#include "child_process.h"
#include "registry_linux.h"
#include "scratch_dir.h"
#include "sys_info_launcher.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Dirs = std::vector<std::string>;

const std::string ToolKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const LinuxRegistryText RegistryText;

// The macro has to expand to a string literal, because the compiler joins it to "/path/"; just the
// folder name is added at run time.
std::string fixture(const char *dir)
{
    return std::string(HOSTLENS_ABOUT_FIXTURES "/path/") + dir;
}

// Reads the tool's path the way the launcher's lookup does, through GetKeyValue. The returned text
// means something when result is Found; otherwise it is whatever GetKeyValue left in an empty
// string, so callers look at result first.
std::string readPath(LinuxRegistry &reg, KeyLookup &result)
{
    std::string value;
    result = GetKeyValue(reg, RegistryText, Reg::LocalMachine, ToolKey, "PATH", value);
    return value;
}

TEST(LinuxRegistry, PathValueNamesTheFirstInstalledToolOfTheList)
{
    struct Case {
        const char *name;
        Dirs searchPath;
        std::string expected; // empty: no value
    };
    // In ListOrderBeatsPathOrder the kde-bin folder comes first in the search path, yet hardinfo
    // is expected, so the order of tools outranks the order of folders. The relative entry leads
    // to the same kde-bin folder in which DecoysAreSkipped finds kinfocenter, so finding nothing
    // there shows that the entry was skipped, not that it held no tool.
    const Case cases[] = {
        {"DecoysAreSkipped",
         {fixture("decoys"), fixture("kde-bin")},
         fixture("kde-bin") + "/kinfocenter"},
        {"ListOrderBeatsPathOrder",
         {fixture("kde-bin"), fixture("hardinfo-bin")},
         fixture("hardinfo-bin") + "/hardinfo"},
        {"BlanksKept",
         {fixture("empty"), fixture("tools with blanks")},
         fixture("tools with blanks") + "/cpu-x"},
        {"TrailingSlash", {fixture("hardinfo-bin") + "/"}, fixture("hardinfo-bin") + "/hardinfo"},
        {"NoneInstalled", {fixture("empty"), fixture("decoys")}, {}},
        {"RelativeAndEmptyEntriesSkipped",
         {"", ".", fs::relative(fixture("kde-bin")).string()},
         {}},
        {"EmptyPath", {}, {}},
    };
    for (const Case &c : cases) {
        LinuxRegistry reg(c.searchPath);
        KeyLookup result{};
        const std::string value = readPath(reg, result);
        // With no tool installed the key itself does not open, so the lookup ends before any value
        // is asked for.
        if (c.expected.empty()) {
            EXPECT_EQ(result, KeyLookup::NotFound) << c.name;
            RegHandle h = 0;
            EXPECT_EQ(reg.RegOpenKeyExA(Reg::LocalMachine, ToolKey, 0, Reg::AccessRead, h),
                      Reg::FileNotFound)
                << c.name;
            EXPECT_EQ(h, 0u);
        } else {
            EXPECT_EQ(result, KeyLookup::Found) << c.name;
            EXPECT_EQ(value, c.expected) << c.name;
        }
    }
}

TEST(LinuxRegistry, ValueIsTextWithItsTerminatingZero)
{
    LinuxRegistry reg(Dirs{fixture("hardinfo-bin")});
    const std::string path = fixture("hardinfo-bin") + "/hardinfo";
    RegHandle h = 0;
    // Names compare without regard to case.
    ASSERT_EQ(reg.RegOpenKeyExA(Reg::LocalMachine, "software\\MICROSOFT\\shared tools\\MsInfo", 0,
                                Reg::AccessRead, h),
              Reg::Success);

    std::uint32_t type = 0;
    std::uint32_t count = 0;
    EXPECT_EQ(reg.RegQueryValueExA(h, "path", type, nullptr, count), Reg::Success);
    EXPECT_EQ(count, path.size() + 1);

    // Four bytes cannot hold the path: the query reports MoreData and still sets count to the full
    // size needed, terminating zero included.
    std::uint8_t small[4] = {};
    count = sizeof small;
    EXPECT_EQ(reg.RegQueryValueExA(h, "PATH", type, small, count), Reg::MoreData);
    EXPECT_EQ(count, path.size() + 1);

    // The buffer is filled with 'z' so that the zero checked at the end must have been written by
    // the query. The type is reset because the earlier queries were given the same variable.
    std::string buffer(1024, 'z');
    count = 1024;
    type = 0;
    ASSERT_EQ(reg.RegQueryValueExA(h, "Path", type, reinterpret_cast<std::uint8_t *>(buffer.data()),
                                   count),
              Reg::Success);
    EXPECT_EQ(type, Reg::TypeText);
    EXPECT_EQ(buffer.substr(0, count), path + std::string(1, '\0'));

    EXPECT_EQ(reg.RegQueryValueExA(h, "", type, nullptr, count), Reg::FileNotFound);
    EXPECT_EQ(reg.RegQueryValueExA(h, "MSINFO", type, nullptr, count), Reg::FileNotFound);
    EXPECT_EQ(reg.RegCloseKey(h), Reg::Success);
    EXPECT_EQ(reg.RegQueryValueExA(h, "PATH", type, nullptr, count), Reg::InvalidHandle);
    EXPECT_EQ(reg.RegCloseKey(h), Reg::InvalidHandle); // closed twice
    EXPECT_EQ(reg.RegCloseKey(0), Reg::InvalidHandle); // harmless
}

TEST(LinuxRegistry, IsReadOnlyAndHoldsNothingElse)
{
    LinuxRegistry reg(Dirs{fixture("hardinfo-bin")});
    RegHandle h = 0;
    // Asking for the right to change the key fails, as for a standard user.
    for (std::uint32_t sam : {Reg::AccessReadWrite, Reg::AccessAll, 0x0002u /* set value */}) {
        // A nonzero start value shows that a refused open writes zero into the handle instead of
        // leaving it alone.
        h = 77;
        EXPECT_EQ(reg.RegOpenKeyExA(Reg::LocalMachine, ToolKey, 0, sam, h), Reg::AccessDenied)
            << sam;
        EXPECT_EQ(h, 0u);
    }

    struct Case {
        RegHandle root;
        std::string key;
        std::int32_t result;
    };
    // Keys match by whole parts: "Shared Tools Location" merely begins like a known key, and a
    // leading or doubled backslash is not skipped over. One trailing backslash is accepted. The
    // length 10 keeps the zero byte and the x after "SOFTWARE"; without it the text would end at
    // the zero and name a key that exists. The current user's root is a known root with nothing
    // below it, while 12345 and 0 are no handles at all.
    const Case cases[] = {
        {Reg::LocalMachine, "SOFTWARE\\Microsoft\\Shared Tools Location", Reg::FileNotFound},
        {Reg::LocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO\\More", Reg::FileNotFound},
        {Reg::LocalMachine, "\\SOFTWARE", Reg::FileNotFound},
        {Reg::LocalMachine, "SOFTWARE\\\\Microsoft", Reg::FileNotFound},
        {Reg::LocalMachine, std::string("SOFTWARE\0x", 10), Reg::FileNotFound},
        {Reg::LocalMachine, "SYSTEM", Reg::FileNotFound},
        {0x80000001 /* the current user's root */, ToolKey, Reg::FileNotFound},
        {12345, ToolKey, Reg::InvalidHandle},
        {0, ToolKey, Reg::InvalidHandle},
        {Reg::LocalMachine, "SOFTWARE\\Microsoft\\", Reg::Success},
        {Reg::LocalMachine, ToolKey + "\\", Reg::Success},
    };
    for (const Case &c : cases) {
        // Reset each round, so that a handle closed in an earlier round is not closed again after
        // a failed open.
        h = 0;
        EXPECT_EQ(reg.RegOpenKeyExA(c.root, c.key, 0, Reg::AccessRead, h), c.result) << c.key;
        if (h != 0) {
            EXPECT_EQ(reg.RegCloseKey(h), Reg::Success);
        }
    }

    // A key above the tool's opens, holds no values, and leads on to the tool's key.
    RegHandle parent = 0;
    ASSERT_EQ(
        reg.RegOpenKeyExA(Reg::LocalMachine, "SOFTWARE\\Microsoft", 0, Reg::AccessRead, parent),
        Reg::Success);
    std::uint32_t type = 0;
    std::uint32_t count = 0;
    EXPECT_EQ(reg.RegQueryValueExA(parent, "PATH", type, nullptr, count), Reg::FileNotFound);
    // The name is taken relative to the parent's handle, and the result is a handle of its own:
    // both have to be closed.
    ASSERT_EQ(reg.RegOpenKeyExA(parent, "Shared Tools\\MSINFO", 0, Reg::AccessRead, h),
              Reg::Success);
    EXPECT_NE(h, parent);
    EXPECT_EQ(reg.RegQueryValueExA(h, "PATH", type, nullptr, count), Reg::Success);
    EXPECT_EQ(reg.RegCloseKey(h), Reg::Success);
    EXPECT_EQ(reg.RegCloseKey(parent), Reg::Success);
}

TEST(LinuxRegistry, OnThisMachineFollowsThePathOfTheEnvironment)
{
    // The expected path is worked out directly from the environment's search path, so the test
    // holds on a machine with a tool and on one without. The registry built without arguments has
    // to come to the same answer.
    const std::optional<std::string> tool =
        LinuxRegistry::FindSysInfoTool(posixio::environmentSearchPath());
    LinuxRegistry reg;
    KeyLookup result{};
    const std::string value = readPath(reg, result);
    if (tool) {
        EXPECT_EQ(result, KeyLookup::Found);
        EXPECT_EQ(value, *tool);
        EXPECT_TRUE(value.starts_with('/'));
    } else {
        EXPECT_EQ(result, KeyLookup::NotFound);
    }
}

TEST(LinuxFileProbe, CountsRegularFilesOfExactlyThatNameOnly)
{
    const testsupport::ScratchDir tmp("hostlens-about");
    ASSERT_TRUE(tmp.made());
    const std::string dir = tmp.path();
    auto make = [&](const std::string &name) { tmp.write(name, "MZ"); };
    make("MSINFO32.EXE");
    make("tool\\MSINFO32.EXE"); // a backslash is part of a Linux file name
    make(".hidden");
    make("caf\xe9.exe"); // a name that is not UTF-8
    fs::create_directories(dir + "/Tools\\MSINFO32.EXE/sub");
    fs::create_directories(dir + "/folder");
    fs::create_symlink(dir + "/MSINFO32.EXE", dir + "/link-to-file");
    fs::create_symlink(dir + "/folder", dir + "/link-to-dir");
    fs::create_symlink(dir + "/nowhere", dir + "/dangling");
    // Opening a FIFO for blocking reading waits for a writer, and none comes here, so a probe that
    // opened files to test them would hang on this one.
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);

    struct Case {
        std::string path;
        bool counts;
    };
    // Links count as what they lead to, so a dangling one does not count. In the last path a zero
    // byte follows the name of a real file: handed on as a C string it would be cut to that name
    // and wrongly count.
    const Case cases[] = {
        {dir + "/MSINFO32.EXE", true},
        {dir + "/msinfo32.exe", false}, // the file system's case
        {dir + "/MSINFO3?.EXE", false}, // no wildcards
        {dir + "/*", false},
        {dir + "/tool\\MSINFO32.EXE", true},
        {dir + "/tool/MSINFO32.EXE", false},
        {dir + "/Tools\\MSINFO32.EXE", false}, // a directory of that name
        {dir + "/folder", false},
        {dir + "/.hidden", true},
        {dir + "/caf\xe9.exe", true},
        {dir + "/caf\xef\xbf\xbd.exe", false}, // the name decoded for display is another name
        {dir + "/link-to-file", true},
        {dir + "/link-to-dir", false},
        {dir + "/dangling", false},
        {dir + "/fifo", false},
        {"/dev/null", false},
        {std::string(), false},
        {dir + "/MSINFO32.EXE" + std::string(1, '\0') + "junk", false},
    };
    LinuxFileProbe probe;
    for (const Case &c : cases)
        EXPECT_EQ(probe.isOrdinaryFile(c.path), c.counts) << c.path;
}

// The tool in a PATH folder whose name is not UTF-8: the view finds it, and the launcher starts
// exactly that file, the bytes of its path untouched on the way.
TEST(SysInfoOnLinux, AToolInAFolderWhoseNameIsNotUtf8IsFoundAndStarted)
{
    const testsupport::ScratchDir tmp("hostlens-about");
    ASSERT_TRUE(tmp.made());
    // A hex escape takes in every hex digit after it. The n and the closing quote end these two; a
    // letter from a to f in their place would change the byte.
    const std::string folder = tmp.path("b\xefn \xff");
    fs::create_directory(folder);
    const std::string tool = folder + "/hardinfo";
    fs::copy_file(HOSTLENS_ARGV_PROBE, tool);
    ::chmod(tool.c_str(), 0700);
    const std::string out = tmp.path("probe.out");
    ::setenv("HOSTLENS_PROBE_OUT", out.c_str(), 1);

    // The first folder is not created, so the search has to get past a missing one to reach the
    // tool.
    LinuxRegistry reg(Dirs{tmp.path("empty"), folder});
    LinuxFileProbe files;
    LinuxCommandLauncher launcher(Dirs{});
    FakeMessageBox box;
    StartSysInfo(reg, RegistryText, files, launcher, box);

    EXPECT_TRUE(box.shown.empty());
    std::string record;
    // The tool runs as a process of its own, so its output file is polled for up to 30 seconds. On
    // a timeout record stays empty, which is checked after the variable is unset, so a failure
    // does not leave it set for later tests.
    proc::WaitUntil(
        [&] {
            const std::optional<std::string> text = posixio::readFile(out);
            record = text.value_or("");
            return text.has_value();
        },
        std::chrono::seconds(30));
    ::unsetenv("HOSTLENS_PROBE_OUT");
    ASSERT_FALSE(record.empty()) << "the tool never started";
    // Zero bytes separate the fields of the record, and the text before the first one is argument
    // 0.
    EXPECT_EQ(record.substr(0, record.find('\0')), tool) << "argument 0 is the path as found";
}

} // namespace
