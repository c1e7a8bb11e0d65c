// GetKeyValue against every kind of value, and the lookup-and-launch sequence of StartSysInfo.
#include "sys_info_launcher.h"

#include "fake_file_probe.h"
#include "fake_launcher.h"
#include "fake_message_box.h"
#include "fake_platform_text.h"
#include "fake_registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Checks the registry lookup and the launch built on it against fakes that record what they are
// asked, so a result is judged by both the value returned and the calls made. GetKeyValue comes
// first, with a table of value types and sizes and then missing and closed keys. StartSysInfo
// follows: each test fills a World's fakes, calls run() and reads back the recorded opens, probes,
// launches and boxes. The fakes keep adding to their records, so a test that wants clean counts
// needs a new World.
const std::string Key = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
// The MSINFO value here names a directory, to which the tool's file name is added, while PATH
// under Key is launched as it stands.
const std::string LocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
const std::string Unavailable = "System Information Is Unavailable At This Time";

// Takes ints because a braced 0xff would be a narrowing error where char is signed. Building byte
// by byte also keeps zero bytes, which a plain string literal would end at.
std::string bytes(std::initializer_list<int> values)
{
    std::string b;
    for (int v : values)
        b.push_back(static_cast<char>(v));
    return b;
}

// Shared by the whole file, and const so that one test cannot change it for the next.
const FakePlatformText Text;

// One stored value and what reading it must give. The data is raw bytes, the terminator included
// where there is one. The test starts keyVal at "before", so an expected "before" means left
// untouched and an expected "" means cleared or read as empty.
struct ValueCase {
    const char *name;
    std::uint32_t type;
    std::string data;
    KeyLookup result;
    std::string keyVal;
};

// Empty because each case builds its own registry in the test body; the class is there to tie
// ValueCase to TEST_P.
class GetKeyValueTable : public ::testing::TestWithParam<ValueCase>
{
};

// The key must be closed whatever the value holds, so the handle counts are checked for refused
// values as well as for found ones.
TEST_P(GetKeyValueTable, ReadsTheValueAndClosesTheKey)
{
    const ValueCase &c = GetParam();
    FakeRegistry reg;
    reg.setValue(Key, "PATH", c.type, c.data);

    // A marker no case stores as data, which tells a keyVal left alone from one set to empty text.
    std::string keyVal = "before";
    EXPECT_EQ(GetKeyValue(reg, Text, Reg::LocalMachine, Key, "PATH", keyVal), c.result);
    EXPECT_EQ(keyVal, c.keyVal);
    // Fatal on failure, because the next line indexes the first open.
    ASSERT_EQ(reg.opens.size(), 1u);
    // Asking for more than read access would fail on a key the user may read but not change.
    EXPECT_EQ(reg.opens[0].samDesired, Reg::AccessRead);
    // The three counts work together: one close took place, it left nothing open, and it was not
    // given a handle the registry did not know.
    EXPECT_EQ(reg.closes, 1);
    EXPECT_EQ(reg.openKeys(), 0u);
    EXPECT_EQ(reg.badCloses, 0);
}

// These straddle the size limit of 1024 stored bytes, terminator included. 1022 letters and a zero
// make 1023, and 1023 and a zero make 1024, both read. 1024 letters without a zero still fit, but
// with one they make 1025 and count as missing, though the text itself is no longer than the one
// accepted.
const std::string Text1022(1022, 'x');
const std::string Text1023(1023, 'x');
const std::string Text1024(1024, 'x');

// Literals with zeros inside carry an explicit length, or std::string would stop at the first
// zero: 21 characters of path and one terminator give 22. Numbers are stored low byte first, so 05
// 01 00 00 is 5 + 1 * 256 = 261. Extra bytes are accepted while they are zero, but 0 0 0 0 1 is
// 4294967296, past 32 bits, and is refused. An empty value gives NoData even for a type that is
// NotFound once it holds data. The last argument turns each name into a test name, so names must
// be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Values, GetKeyValueTable,
    ::testing::Values(
        ValueCase{"TextWithTerminator", Reg::TypeText, std::string("C:\\Tools\\msinfo32.exe\0", 22),
                  KeyLookup::Found, "C:\\Tools\\msinfo32.exe"},
        ValueCase{"TextWithoutTerminator", Reg::TypeText, "C:\\Tools\\msinfo32.exe",
                  KeyLookup::Found, "C:\\Tools\\msinfo32.exe"},
        ValueCase{"OnlyOneZeroDropped", Reg::TypeText, std::string("ab\0\0", 4), KeyLookup::Found,
                  std::string("ab\0", 3)},
        // Decoded through the platform's text service: here the byte E8 is an e with a grave.
        ValueCase{"EightBitText", Reg::TypeText, "C:\\Syst\xe8me\\msinfo32.exe", KeyLookup::Found,
                  "C:\\Syst\xc3\xa8me\\msinfo32.exe"},
        ValueCase{"ZeroBytesLeavesKeyValAlone", Reg::TypeText, "", KeyLookup::NoData, "before"},
        ValueCase{"ZeroBytesOfAnyType", Reg::TypeExpandableText, "", KeyLookup::NoData, "before"},
        ValueCase{"OneZeroByte", Reg::TypeText, std::string(1, '\0'), KeyLookup::Found, ""},
        ValueCase{"OneLetter", Reg::TypeText, "A", KeyLookup::Found, "A"},
        ValueCase{"Size1023", Reg::TypeText, Text1022 + std::string(1, '\0'), KeyLookup::Found,
                  Text1022},
        ValueCase{"Size1024WithTerminator", Reg::TypeText, Text1023 + std::string(1, '\0'),
                  KeyLookup::Found, Text1023},
        ValueCase{"Size1024WithoutTerminator", Reg::TypeText, Text1024, KeyLookup::Found, Text1024},
        ValueCase{"Size1025CountsAsMissing", Reg::TypeText, Text1024 + std::string(1, '\0'),
                  KeyLookup::NotFound, ""},
        ValueCase{"Dword", Reg::TypeDword, bytes({0x05, 0x01, 0x00, 0x00}), KeyLookup::Found,
                  "261"},
        ValueCase{"DwordShort", Reg::TypeDword, bytes({0x05, 0x01}), KeyLookup::Found, "261"},
        ValueCase{"DwordZero", Reg::TypeDword, bytes({0, 0, 0, 0}), KeyLookup::Found, "0"},
        ValueCase{"DwordTopBitReadsUnsigned", Reg::TypeDword, bytes({0xff, 0xff, 0xff, 0xff}),
                  KeyLookup::Found, "4294967295"},
        ValueCase{"DwordWithZeroHighBytes", Reg::TypeDword, bytes({0x05, 0x01, 0, 0, 0, 0, 0, 0}),
                  KeyLookup::Found, "261"},
        ValueCase{"DwordWiderThan32Bits", Reg::TypeDword, bytes({0, 0, 0, 0, 1}),
                  KeyLookup::NotFound, ""},
        ValueCase{"ExpandableText", Reg::TypeExpandableText,
                  std::string("%SystemRoot%\\msinfo32.exe\0", 26), KeyLookup::NotFound, ""},
        ValueCase{"Binary", Reg::TypeBinary, bytes({0x43, 0x3a, 0x5c, 0x00}), KeyLookup::NotFound,
                  ""},
        ValueCase{"MultiText", Reg::TypeMultiText, std::string("a\0b\0\0", 5), KeyLookup::NotFound,
                  ""}),
    [](const ::testing::TestParamInfo<ValueCase> &info) { return std::string(info.param.name); });

// Covers two separate failures: the key itself cannot be opened, and the key opens but has no such
// value. Both must clear keyVal, unlike a value without data.
TEST(GetKeyValue, MissingKeyOrValueGivesEmptyTextAndClosesWhatWasOpened)
{
    FakeRegistry reg;
    reg.setText(Key, "PATH", "C:\\msinfo32.exe");

    std::string keyVal = "before";
    EXPECT_EQ(GetKeyValue(reg, Text, Reg::LocalMachine, LocationKey, "MSINFO", keyVal),
              KeyLookup::NotFound);
    EXPECT_EQ(keyVal, "");
    EXPECT_EQ(reg.nullCloses, 1); // the failed open leaves the handle null; closing it is harmless

    // Set again, because the first lookup already emptied it and the check below would otherwise
    // prove nothing.
    keyVal = "before";
    EXPECT_EQ(GetKeyValue(reg, Text, Reg::LocalMachine, Key, "Version", keyVal),
              KeyLookup::NotFound);
    EXPECT_EQ(keyVal, "");
    // Still 1 after two lookups: the close of the null handle is counted in nullCloses, and this
    // one belongs to the key that did open.
    EXPECT_EQ(reg.closes, 1);
    EXPECT_EQ(reg.openKeys(), 0u);
    EXPECT_EQ(reg.badCloses, 0);
}

TEST(GetKeyValue, AKeyTheUserMayReadButNotChangeIsStillRead)
{
    FakeRegistry reg;
    reg.setText(Key, "PATH", "C:\\msinfo32.exe");
    // The key exists by now, so this changes its access and keeps PATH, which the read below still
    // finds.
    reg.addKey(Key).grantedAccess = Reg::AccessRead;
    std::string keyVal;
    EXPECT_EQ(GetKeyValue(reg, Text, Reg::LocalMachine, Key, "PATH", keyVal), KeyLookup::Found);
    EXPECT_EQ(keyVal, "C:\\msinfo32.exe");

    // A key closed to reading altogether is not.
    reg.addKey(Key).grantedAccess = 0;
    EXPECT_EQ(GetKeyValue(reg, Text, Reg::LocalMachine, Key, "PATH", keyVal), KeyLookup::NotFound);
    // keyVal held the path from the read before, so empty text here shows that the refused open
    // cleared it.
    EXPECT_EQ(keyVal, "");
    EXPECT_EQ(reg.openKeys(), 0u);
}

// --- StartSysInfo ---------------------------------------------------------------------------

struct World {
    FakeRegistry reg;
    FakeFileProbe probe;
    FakeLauncher launcher;
    FakeMessageBox box;

    // Can be called again on the same World; the registry contents and the records carry over from
    // one run to the next.
    void run() { StartSysInfo(reg, Text, probe, launcher, box); }
    // A list of exactly one box, so comparing it with the boxes shown catches a second message as
    // well as a missing one.
    std::vector<FakeMessageBox::Shown> unavailable() const
    {
        return {{Unavailable, MsgBoxStyle::OkOnly}};
    }
    // Counts attempts, not successes: the registry fake records an open that fails too, so this is
    // true even where the second key does not exist.
    bool secondKeyOpened() const
    {
        for (const auto &o : reg.opens) {
            if (o.subKey == LocationKey)
                return true;
        }
        return false;
    }
};

using Launches = std::vector<FakeLauncher::Call>;

// The first entry reaches the launcher as one unchanged string, whether it holds spaces, quotes,
// arguments or shell characters. Nothing is split, quoted or added.
TEST(StartSysInfo, FirstEntryIsLaunchedAsReadAndTheSecondIsNotRead)
{
    for (const std::string path : {"C:\\PROGRA~1\\COMMON~1\\MICROS~1\\MSINFO\\MSINFO32.EXE",
                                   "C:\\Program Files\\Common Files\\msinfo32.exe",
                                   "/usr/bin/hardinfo; rm -rf ~ && `reboot` $(id) | x > y",
                                   "\"C:\\Quoted Path\\msinfo32.exe\" /report x.txt"}) {
        World w;
        w.reg.setText(Key, "PATH", path);
        // Present so that a read of the second entry would have something to find; the test shows
        // it is not looked at.
        w.reg.setText(LocationKey, "MSINFO", "C:\\Elsewhere");
        w.run();
        EXPECT_EQ(w.launcher.calls, (Launches{{path, WindowStyle::NormalFocus}})) << path;
        EXPECT_TRUE(w.box.shown.empty());
        EXPECT_FALSE(w.secondKeyOpened());
        // The first path is not checked for existence before the launch, unlike the path built
        // from the second entry.
        EXPECT_TRUE(w.probe.asked.empty());
        EXPECT_EQ(w.reg.openKeys(), 0u);
    }
}

TEST(StartSysInfo, SecondEntryNamesTheDirectoryOfTheTool)
{
    struct Case {
        std::string dir;
        std::string tested;
    };
    for (const Case &c :
         {Case{"C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo",
               "C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo\\MSINFO32.EXE"},
          Case{"C:\\Tools\\", "C:\\Tools\\\\MSINFO32.EXE"}}) {
        World w;
        w.reg.setText(LocationKey, "MSINFO", c.dir);
        // The one file that exists for the probe, so a path joined in another way would end in the
        // message instead of a launch.
        w.probe.files = {c.tested};
        w.run();
        EXPECT_EQ(w.probe.asked, std::vector<std::string>{c.tested});
        EXPECT_EQ(w.launcher.calls, (Launches{{c.tested, WindowStyle::NormalFocus}}));
        EXPECT_TRUE(w.box.shown.empty());
        EXPECT_EQ(w.reg.openKeys(), 0u);
    }
}

// Each row is a way to end without a running tool. secondTried says whether the lookup went on to
// the second key, and launches lists the attempts, failed ones included.
TEST(StartSysInfo, EveryOtherOutcomeShowsTheMessageOnce)
{
    struct Case {
        const char *name;
        std::function<void(World &)> setUp;
        bool secondTried;
        Launches launches;
    };
    const std::string firstPath = "C:\\Gone\\msinfo32.exe";
    const std::vector<Case> cases = {
        {"BothMissing", [](World &) {}, true, {}},
        {"DirectoryWithoutTheTool",
         [](World &w) { w.reg.setText(LocationKey, "MSINFO", "C:\\Tools"); },
         true,
         {}},
        {"FirstLaunchFails",
         [&](World &w) {
             w.reg.setText(Key, "PATH", firstPath);
             w.reg.setText(LocationKey, "MSINFO", "C:\\Tools");
             // The second entry is fully usable here, which shows that a failed first launch goes
             // straight to the message and does not fall back.
             w.probe.files = {"C:\\Tools\\MSINFO32.EXE"};
             w.launcher.failing = {firstPath};
         },
         false,
         {{firstPath, WindowStyle::NormalFocus}}},
        {"FirstValueHasNoData",
         [](World &w) {
             // A value without data is NoData, not NotFound, and that ends the search: the usable
             // second entry is left unread and nothing is launched.
             w.reg.setValue(Key, "PATH", Reg::TypeText, "");
             w.reg.setText(LocationKey, "MSINFO", "C:\\Tools");
             w.probe.files = {"C:\\Tools\\MSINFO32.EXE"};
         },
         false,
         {}},
        {"SecondLaunchFails",
         [](World &w) {
             w.reg.setText(LocationKey, "MSINFO", "C:\\Tools");
             w.probe.files = {"C:\\Tools\\MSINFO32.EXE"};
             w.launcher.failAll = true;
         },
         true,
         {{"C:\\Tools\\MSINFO32.EXE", WindowStyle::NormalFocus}}},
        {"FirstEntryOfAnotherTypeIsNoPath",
         [](World &w) {
             // A refused type is NotFound, so the second key is tried as if PATH were missing.
             w.reg.setValue(Key, "PATH", Reg::TypeExpandableText,
                            std::string("%windir%\\x.exe\0", 15));
         },
         true,
         {}},
        {"SecondEntryOfAnotherTypeIsNoDirectory",
         [](World &w) {
             w.reg.setValue(LocationKey, "MSINFO", Reg::TypeBinary, "C:");
             // Both files exist so that a mistake would show as a launch: the first path would
             // come from taking the cleared text as a directory, the second from taking the raw
             // bytes as text.
             w.probe.files = {"\\MSINFO32.EXE", "C:\\MSINFO32.EXE"};
         },
         true,
         {}},
        {"EmptyDirectoryIsNoDirectory",
         [](World &w) {
             w.reg.setText(LocationKey, "MSINFO", "");
             // What an empty directory would join to. It exists, so a launch would follow if the
             // empty text were accepted.
             w.probe.files = {"\\MSINFO32.EXE"};
         },
         true,
         {}},
        {"KeysClosedToReading",
         [](World &w) {
             w.reg.setText(Key, "PATH", "C:\\msinfo32.exe");
             w.reg.setText(LocationKey, "MSINFO", "C:\\Tools");
             // Access is taken away after the values are set; PATH would be launched if it could
             // be read.
             w.reg.addKey(Key).grantedAccess = 0;
             w.reg.addKey(LocationKey).grantedAccess = 0;
         },
         true,
         {}},
    };
    for (const Case &c : cases) {
        // A new World for each row, so no records or settings carry over from the row before.
        World w;
        c.setUp(w);
        w.run();
        EXPECT_EQ(w.box.shown, w.unavailable()) << c.name;
        EXPECT_EQ(w.launcher.calls, c.launches) << c.name;
        EXPECT_EQ(w.secondKeyOpened(), c.secondTried) << c.name;
        EXPECT_EQ(w.reg.openKeys(), 0u) << c.name;
        EXPECT_EQ(w.reg.badCloses, 0) << c.name;
    }
}

// The first run finds nothing and shows the box; the second, on the same World with the entry now
// present, launches. One box and one launch in total show that the earlier miss was not
// remembered.
TEST(StartSysInfo, EveryClickLooksAfresh)
{
    World w;
    w.run();
    w.reg.setText(Key, "PATH", "C:\\msinfo32.exe");
    w.run();
    EXPECT_EQ(w.box.shown, w.unavailable());
    EXPECT_EQ(w.launcher.calls, (Launches{{"C:\\msinfo32.exe", WindowStyle::NormalFocus}}));
}

} // namespace
