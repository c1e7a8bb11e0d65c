// The Linux registry view on fixture PATH folders and on this machine, and the existence test on
// real files of every kind.
#include "file_probe_linux.h"
#include "registry_linux.h"
#include "sys_info_launcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace
{

const QByteArray ToolKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";

QByteArray fixture(const char *dir)
{
    return QByteArray(HOSTLENS_ABOUT_FIXTURES "/path/") + dir;
}

// PATH as the environment would hold it.
QByteArray searchPath(std::initializer_list<QByteArray> dirs)
{
    QByteArrayList list(dirs);
    return list.join(':');
}

QString readPath(LinuxRegistry &reg, KeyLookup &result)
{
    QString value;
    result = GetKeyValue(reg, Reg::HKEY_LOCAL_MACHINE, QString::fromLatin1(ToolKey), "PATH", value);
    return value;
}

TEST(LinuxRegistry, PathValueNamesTheFirstInstalledToolOfTheList)
{
    struct Case {
        const char *name;
        QByteArray searchPath;
        QByteArray expected; // empty: no value
    };
    const Case cases[] = {
        {"DecoysAreSkipped", searchPath({fixture("decoys"), fixture("kde-bin")}),
         fixture("kde-bin") + "/kinfocenter"},
        {"ListOrderBeatsPathOrder", searchPath({fixture("kde-bin"), fixture("hardinfo-bin")}),
         fixture("hardinfo-bin") + "/hardinfo"},
        {"BlanksKept", searchPath({fixture("empty"), fixture("tools with blanks")}),
         fixture("tools with blanks") + "/cpu-x"},
        {"TrailingSlash", searchPath({fixture("hardinfo-bin") + "/"}),
         fixture("hardinfo-bin") + "/hardinfo"},
        {"NoneInstalled", searchPath({fixture("empty"), fixture("decoys")}), {}},
        {"RelativeAndEmptyEntriesSkipped",
         searchPath(
             {"", ".",
              QDir::current().relativeFilePath(QString::fromUtf8(fixture("kde-bin"))).toUtf8()}),
         {}},
        {"EmptyPath", {}, {}},
    };
    for (const Case &c : cases) {
        LinuxRegistry reg(c.searchPath);
        KeyLookup result{};
        const QString value = readPath(reg, result);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(result, KeyLookup::NotFound) << c.name;
            RegHandle h = 0;
            EXPECT_EQ(reg.RegOpenKeyExA(Reg::HKEY_LOCAL_MACHINE, ToolKey, 0, Reg::KEY_READ, h),
                      Reg::ERROR_FILE_NOT_FOUND)
                << c.name;
            EXPECT_EQ(h, 0u);
        } else {
            EXPECT_EQ(result, KeyLookup::Found) << c.name;
            EXPECT_EQ(value, QString::fromLocal8Bit(c.expected)) << c.name;
        }
    }
}

TEST(LinuxRegistry, ValueIsTextWithItsTerminatingZero)
{
    LinuxRegistry reg(fixture("hardinfo-bin"));
    const QByteArray path = fixture("hardinfo-bin") + "/hardinfo";
    RegHandle h = 0;
    // Names compare without regard to case.
    ASSERT_EQ(reg.RegOpenKeyExA(Reg::HKEY_LOCAL_MACHINE,
                                "software\\MICROSOFT\\shared tools\\MsInfo", 0, Reg::KEY_READ, h),
              Reg::ERROR_SUCCESS);

    std::uint32_t type = 0;
    std::uint32_t count = 0;
    EXPECT_EQ(reg.RegQueryValueExA(h, "path", type, nullptr, count), Reg::ERROR_SUCCESS);
    EXPECT_EQ(count, path.size() + 1);

    std::uint8_t small[4] = {};
    count = sizeof small;
    EXPECT_EQ(reg.RegQueryValueExA(h, "PATH", type, small, count), Reg::ERROR_MORE_DATA);
    EXPECT_EQ(count, path.size() + 1);

    QByteArray buffer(1024, 'z');
    count = 1024;
    type = 0;
    ASSERT_EQ(reg.RegQueryValueExA(h, "Path", type, reinterpret_cast<std::uint8_t *>(buffer.data()),
                                   count),
              Reg::ERROR_SUCCESS);
    EXPECT_EQ(type, Reg::REG_SZ);
    EXPECT_EQ(buffer.left(count), path + QByteArray(1, '\0'));

    EXPECT_EQ(reg.RegQueryValueExA(h, "", type, nullptr, count), Reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg.RegQueryValueExA(h, "MSINFO", type, nullptr, count), Reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg.RegCloseKey(h), Reg::ERROR_SUCCESS);
    EXPECT_EQ(reg.RegQueryValueExA(h, "PATH", type, nullptr, count), Reg::ERROR_INVALID_HANDLE);
    EXPECT_EQ(reg.RegCloseKey(h), Reg::ERROR_INVALID_HANDLE); // closed twice
    EXPECT_EQ(reg.RegCloseKey(0), Reg::ERROR_INVALID_HANDLE); // harmless
}

TEST(LinuxRegistry, IsReadOnlyAndHoldsNothingElse)
{
    LinuxRegistry reg(fixture("hardinfo-bin"));
    RegHandle h = 0;
    // Asking for the right to change the key fails, as for a standard user.
    for (std::uint32_t sam : {Reg::KEY_READ_WRITE, Reg::KEY_ALL_ACCESS, 0x0002u /* set value */}) {
        h = 77;
        EXPECT_EQ(reg.RegOpenKeyExA(Reg::HKEY_LOCAL_MACHINE, ToolKey, 0, sam, h),
                  Reg::ERROR_ACCESS_DENIED)
            << sam;
        EXPECT_EQ(h, 0u);
    }

    struct Case {
        RegHandle root;
        QByteArray key;
        std::int32_t result;
    };
    const Case cases[] = {
        {Reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools Location",
         Reg::ERROR_FILE_NOT_FOUND},
        {Reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO\\More",
         Reg::ERROR_FILE_NOT_FOUND},
        {Reg::HKEY_LOCAL_MACHINE, "\\SOFTWARE", Reg::ERROR_FILE_NOT_FOUND},
        {Reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\\\Microsoft", Reg::ERROR_FILE_NOT_FOUND},
        {Reg::HKEY_LOCAL_MACHINE, QByteArray("SOFTWARE\0x", 10), Reg::ERROR_FILE_NOT_FOUND},
        {Reg::HKEY_LOCAL_MACHINE, "SYSTEM", Reg::ERROR_FILE_NOT_FOUND},
        {0x80000001 /* the current user's root */, ToolKey, Reg::ERROR_FILE_NOT_FOUND},
        {12345, ToolKey, Reg::ERROR_INVALID_HANDLE},
        {0, ToolKey, Reg::ERROR_INVALID_HANDLE},
        {Reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\", Reg::ERROR_SUCCESS},
        {Reg::HKEY_LOCAL_MACHINE, ToolKey + "\\", Reg::ERROR_SUCCESS},
    };
    for (const Case &c : cases) {
        h = 0;
        EXPECT_EQ(reg.RegOpenKeyExA(c.root, c.key, 0, Reg::KEY_READ, h), c.result) << c.key.data();
        if (h != 0) {
            EXPECT_EQ(reg.RegCloseKey(h), Reg::ERROR_SUCCESS);
        }
    }

    // A key above the tool's opens, holds no values, and leads on to the tool's key.
    RegHandle parent = 0;
    ASSERT_EQ(
        reg.RegOpenKeyExA(Reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft", 0, Reg::KEY_READ, parent),
        Reg::ERROR_SUCCESS);
    std::uint32_t type = 0;
    std::uint32_t count = 0;
    EXPECT_EQ(reg.RegQueryValueExA(parent, "PATH", type, nullptr, count),
              Reg::ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(reg.RegOpenKeyExA(parent, "Shared Tools\\MSINFO", 0, Reg::KEY_READ, h),
              Reg::ERROR_SUCCESS);
    EXPECT_NE(h, parent);
    EXPECT_EQ(reg.RegQueryValueExA(h, "PATH", type, nullptr, count), Reg::ERROR_SUCCESS);
    EXPECT_EQ(reg.RegCloseKey(h), Reg::ERROR_SUCCESS);
    EXPECT_EQ(reg.RegCloseKey(parent), Reg::ERROR_SUCCESS);
}

TEST(LinuxRegistry, OnThisMachineFollowsThePathOfTheEnvironment)
{
    const char *env = std::getenv("PATH");
    const std::optional<QByteArray> tool = LinuxRegistry::FindSysInfoTool(env ? env : "");
    LinuxRegistry reg;
    KeyLookup result{};
    const QString value = readPath(reg, result);
    if (tool) {
        EXPECT_EQ(result, KeyLookup::Found);
        EXPECT_EQ(value, QString::fromLocal8Bit(*tool));
        EXPECT_TRUE(value.startsWith('/'));
    } else {
        EXPECT_EQ(result, KeyLookup::NotFound);
    }
}

TEST(LinuxFileProbe, CountsRegularFilesOfExactlyThatNameOnly)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.path();
    auto make = [&](const QString &name) {
        QFile f(dir + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MZ");
    };
    make("MSINFO32.EXE");
    make("tool\\MSINFO32.EXE"); // a backslash is part of a Linux file name
    make(".hidden");
    ASSERT_TRUE(QDir(dir).mkpath("Tools\\MSINFO32.EXE/sub"));
    ASSERT_TRUE(QDir(dir).mkpath("folder"));
    ASSERT_TRUE(QFile::link(dir + "/MSINFO32.EXE", dir + "/link-to-file"));
    ASSERT_TRUE(QFile::link(dir + "/folder", dir + "/link-to-dir"));
    ASSERT_TRUE(QFile::link(dir + "/nowhere", dir + "/dangling"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/fifo").constData(), 0600), 0);

    struct Case {
        QString path;
        bool counts;
    };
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
        {dir + "/link-to-file", true},
        {dir + "/link-to-dir", false},
        {dir + "/dangling", false},
        {dir + "/fifo", false},
        {"/dev/null", false},
        {QString(), false},
        {dir + QStringLiteral("/MSINFO32.EXE") + QChar(0) + "junk", false},
    };
    LinuxFileProbe probe;
    for (const Case &c : cases)
        EXPECT_EQ(probe.isOrdinaryFile(c.path), c.counts) << qPrintable(c.path);
}

} // namespace
