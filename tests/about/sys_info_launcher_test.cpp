// GetKeyValue against every kind of value, and the lookup-and-launch sequence of StartSysInfo.
#include "sys_info_launcher.h"

#include "fake_file_probe.h"
#include "fake_launcher.h"
#include "fake_message_box.h"
#include "fake_registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

const QByteArray Key = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const QByteArray LocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
const std::string Unavailable = "System Information Is Unavailable At This Time";

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

struct ValueCase {
    const char *name;
    std::uint32_t type;
    QByteArray data;
    KeyLookup result;
    QString keyVal;
};

class GetKeyValueTable : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(GetKeyValueTable, ReadsTheValueAndClosesTheKey)
{
    const ValueCase &c = GetParam();
    FakeRegistry reg;
    reg.setValue(Key, "PATH", c.type, c.data);

    QString keyVal = QStringLiteral("before");
    EXPECT_EQ(GetKeyValue(reg, Reg::HKEY_LOCAL_MACHINE, QString::fromLatin1(Key), "PATH", keyVal),
              c.result);
    EXPECT_EQ(keyVal, c.keyVal);
    ASSERT_EQ(reg.opens.size(), 1u);
    EXPECT_EQ(reg.opens[0].samDesired, Reg::KEY_READ);
    EXPECT_EQ(reg.closes, 1);
    EXPECT_EQ(reg.openKeys(), 0u);
    EXPECT_EQ(reg.badCloses, 0);
}

const QByteArray Text1022(1022, 'x');
const QByteArray Text1023(1023, 'x');
const QByteArray Text1024(1024, 'x');

INSTANTIATE_TEST_SUITE_P(
    Values, GetKeyValueTable,
    ::testing::Values(
        ValueCase{"TextWithTerminator", Reg::REG_SZ, QByteArray("C:\\Tools\\msinfo32.exe\0", 22),
                  KeyLookup::Found, "C:\\Tools\\msinfo32.exe"},
        ValueCase{"TextWithoutTerminator", Reg::REG_SZ, "C:\\Tools\\msinfo32.exe", KeyLookup::Found,
                  "C:\\Tools\\msinfo32.exe"},
        ValueCase{"OnlyOneZeroDropped", Reg::REG_SZ, QByteArray("ab\0\0", 4), KeyLookup::Found,
                  QString::fromLatin1("ab\0", 3)},
        ValueCase{"EightBitText", Reg::REG_SZ, "C:\\Syst\xc3\xa8me\\msinfo32.exe", KeyLookup::Found,
                  QString::fromLocal8Bit("C:\\Syst\xc3\xa8me\\msinfo32.exe")},
        ValueCase{"ZeroBytesLeavesKeyValAlone", Reg::REG_SZ, "", KeyLookup::NoData, "before"},
        ValueCase{"ZeroBytesOfAnyType", Reg::REG_EXPAND_SZ, "", KeyLookup::NoData, "before"},
        ValueCase{"OneZeroByte", Reg::REG_SZ, QByteArray(1, '\0'), KeyLookup::Found, ""},
        ValueCase{"OneLetter", Reg::REG_SZ, "A", KeyLookup::Found, "A"},
        ValueCase{"Size1023", Reg::REG_SZ, Text1022 + QByteArray(1, '\0'), KeyLookup::Found,
                  QString::fromLatin1(Text1022)},
        ValueCase{"Size1024WithTerminator", Reg::REG_SZ, Text1023 + QByteArray(1, '\0'),
                  KeyLookup::Found, QString::fromLatin1(Text1023)},
        ValueCase{"Size1024WithoutTerminator", Reg::REG_SZ, Text1024, KeyLookup::Found,
                  QString::fromLatin1(Text1024)},
        ValueCase{"Size1025CountsAsMissing", Reg::REG_SZ, Text1024 + QByteArray(1, '\0'),
                  KeyLookup::NotFound, ""},
        ValueCase{"Dword", Reg::REG_DWORD, bytes({0x05, 0x01, 0x00, 0x00}), KeyLookup::Found,
                  "261"},
        ValueCase{"DwordShort", Reg::REG_DWORD, bytes({0x05, 0x01}), KeyLookup::Found, "261"},
        ValueCase{"DwordZero", Reg::REG_DWORD, bytes({0, 0, 0, 0}), KeyLookup::Found, "0"},
        ValueCase{"DwordTopBitReadsUnsigned", Reg::REG_DWORD, bytes({0xff, 0xff, 0xff, 0xff}),
                  KeyLookup::Found, "4294967295"},
        ValueCase{"DwordWithZeroHighBytes", Reg::REG_DWORD, bytes({0x05, 0x01, 0, 0, 0, 0, 0, 0}),
                  KeyLookup::Found, "261"},
        ValueCase{"DwordWiderThan32Bits", Reg::REG_DWORD, bytes({0, 0, 0, 0, 1}),
                  KeyLookup::NotFound, ""},
        ValueCase{"ExpandableText", Reg::REG_EXPAND_SZ,
                  QByteArray("%SystemRoot%\\msinfo32.exe\0", 26), KeyLookup::NotFound, ""},
        ValueCase{"Binary", Reg::REG_BINARY, bytes({0x43, 0x3a, 0x5c, 0x00}), KeyLookup::NotFound,
                  ""},
        ValueCase{"MultiText", Reg::REG_MULTI_SZ, QByteArray("a\0b\0\0", 5), KeyLookup::NotFound,
                  ""}),
    [](const ::testing::TestParamInfo<ValueCase> &info) { return std::string(info.param.name); });

TEST(GetKeyValue, MissingKeyOrValueGivesEmptyTextAndClosesWhatWasOpened)
{
    FakeRegistry reg;
    reg.setText(Key, "PATH", "C:\\msinfo32.exe");

    QString keyVal = QStringLiteral("before");
    EXPECT_EQ(GetKeyValue(reg, Reg::HKEY_LOCAL_MACHINE, QString::fromLatin1(LocationKey), "MSINFO",
                          keyVal),
              KeyLookup::NotFound);
    EXPECT_EQ(keyVal, "");
    EXPECT_EQ(reg.nullCloses, 1); // the failed open leaves the handle null; closing it is harmless

    keyVal = QStringLiteral("before");
    EXPECT_EQ(
        GetKeyValue(reg, Reg::HKEY_LOCAL_MACHINE, QString::fromLatin1(Key), "Version", keyVal),
        KeyLookup::NotFound);
    EXPECT_EQ(keyVal, "");
    EXPECT_EQ(reg.closes, 1);
    EXPECT_EQ(reg.openKeys(), 0u);
    EXPECT_EQ(reg.badCloses, 0);
}

TEST(GetKeyValue, AKeyTheUserMayReadButNotChangeIsStillRead)
{
    FakeRegistry reg;
    reg.setText(Key, "PATH", "C:\\msinfo32.exe");
    reg.addKey(Key).grantedAccess = Reg::KEY_READ;
    QString keyVal;
    EXPECT_EQ(GetKeyValue(reg, Reg::HKEY_LOCAL_MACHINE, QString::fromLatin1(Key), "PATH", keyVal),
              KeyLookup::Found);
    EXPECT_EQ(keyVal, "C:\\msinfo32.exe");

    // A key closed to reading altogether is not.
    reg.addKey(Key).grantedAccess = 0;
    EXPECT_EQ(GetKeyValue(reg, Reg::HKEY_LOCAL_MACHINE, QString::fromLatin1(Key), "PATH", keyVal),
              KeyLookup::NotFound);
    EXPECT_EQ(keyVal, "");
    EXPECT_EQ(reg.openKeys(), 0u);
}

// --- StartSysInfo ---------------------------------------------------------------------------

struct World {
    FakeRegistry reg;
    FakeFileProbe probe;
    FakeLauncher launcher;
    FakeMessageBox box;

    void run() { StartSysInfo(reg, probe, launcher, box); }
    std::vector<FakeMessageBox::Shown> unavailable() const { return {{Unavailable, 0}}; }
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

TEST(StartSysInfo, FirstEntryIsLaunchedAsReadAndTheSecondIsNotRead)
{
    for (const QByteArray &path :
         {QByteArray("C:\\PROGRA~1\\COMMON~1\\MICROS~1\\MSINFO\\MSINFO32.EXE"),
          QByteArray("C:\\Program Files\\Common Files\\msinfo32.exe"),
          QByteArray("/usr/bin/hardinfo; rm -rf ~ && `reboot` $(id) | x > y"),
          QByteArray("\"C:\\Quoted Path\\msinfo32.exe\" /report x.txt")}) {
        World w;
        w.reg.setText(Key, "PATH", path);
        w.reg.setText(LocationKey, "MSINFO", "C:\\Elsewhere");
        w.run();
        EXPECT_EQ(w.launcher.calls, (Launches{{std::string(path), 1}})) << path.data();
        EXPECT_TRUE(w.box.shown.empty());
        EXPECT_FALSE(w.secondKeyOpened());
        EXPECT_TRUE(w.probe.asked.isEmpty());
        EXPECT_EQ(w.reg.openKeys(), 0u);
    }
}

TEST(StartSysInfo, SecondEntryNamesTheDirectoryOfTheTool)
{
    struct Case {
        QByteArray dir;
        QString tested;
    };
    for (const Case &c :
         {Case{"C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo",
               "C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo\\MSINFO32.EXE"},
          Case{"C:\\Tools\\", "C:\\Tools\\\\MSINFO32.EXE"}}) {
        World w;
        w.reg.setText(LocationKey, "MSINFO", c.dir);
        w.probe.files = {c.tested};
        w.run();
        EXPECT_EQ(w.probe.asked, QStringList{c.tested});
        EXPECT_EQ(w.launcher.calls, (Launches{{c.tested.toStdString(), 1}}));
        EXPECT_TRUE(w.box.shown.empty());
        EXPECT_EQ(w.reg.openKeys(), 0u);
    }
}

TEST(StartSysInfo, EveryOtherOutcomeShowsTheMessageOnce)
{
    struct Case {
        const char *name;
        std::function<void(World &)> setUp;
        bool secondTried;
        Launches launches;
    };
    const QString firstPath = QStringLiteral("C:\\Gone\\msinfo32.exe");
    const std::vector<Case> cases = {
        {"BothMissing", [](World &) {}, true, {}},
        {"DirectoryWithoutTheTool",
         [](World &w) { w.reg.setText(LocationKey, "MSINFO", "C:\\Tools"); },
         true,
         {}},
        {"FirstLaunchFails",
         [&](World &w) {
             w.reg.setText(Key, "PATH", firstPath.toLatin1());
             w.reg.setText(LocationKey, "MSINFO", "C:\\Tools");
             w.probe.files = {"C:\\Tools\\MSINFO32.EXE"};
             w.launcher.failing = {firstPath.toStdString()};
         },
         false,
         {{firstPath.toStdString(), 1}}},
        {"FirstValueHasNoData",
         [](World &w) {
             w.reg.setValue(Key, "PATH", Reg::REG_SZ, "");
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
         {{"C:\\Tools\\MSINFO32.EXE", 1}}},
        {"FirstEntryOfAnotherTypeIsNoPath",
         [](World &w) {
             w.reg.setValue(Key, "PATH", Reg::REG_EXPAND_SZ, QByteArray("%windir%\\x.exe\0", 15));
         },
         true,
         {}},
        {"SecondEntryOfAnotherTypeIsNoDirectory",
         [](World &w) {
             w.reg.setValue(LocationKey, "MSINFO", Reg::REG_BINARY, "C:");
             w.probe.files = {"\\MSINFO32.EXE", "C:\\MSINFO32.EXE"};
         },
         true,
         {}},
        {"EmptyDirectoryIsNoDirectory",
         [](World &w) {
             w.reg.setText(LocationKey, "MSINFO", "");
             w.probe.files = {"\\MSINFO32.EXE"};
         },
         true,
         {}},
        {"KeysClosedToReading",
         [](World &w) {
             w.reg.setText(Key, "PATH", "C:\\msinfo32.exe");
             w.reg.setText(LocationKey, "MSINFO", "C:\\Tools");
             w.reg.addKey(Key).grantedAccess = 0;
             w.reg.addKey(LocationKey).grantedAccess = 0;
         },
         true,
         {}},
    };
    for (const Case &c : cases) {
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

TEST(StartSysInfo, EveryClickLooksAfresh)
{
    World w;
    w.run();
    w.reg.setText(Key, "PATH", "C:\\msinfo32.exe");
    w.run();
    EXPECT_EQ(w.box.shown, w.unavailable());
    EXPECT_EQ(w.launcher.calls, (Launches{{"C:\\msinfo32.exe", 1}}));
}

} // namespace
