#include "directories.h"
#include "fake_system_source.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(Directories, EachFunctionAsksItsOwnCall)
{
    FakeSystemSource source;
    EXPECT_EQ(WindowsDirectory(source), "C:\\WINDOWS");
    EXPECT_EQ(SystemDirectory(source), "C:\\WINDOWS\\system32");
    EXPECT_EQ(source.calls.windowsDirectory, 1);
    EXPECT_EQ(source.calls.systemDirectory, 1);
}

TEST(Directories, PathMustFitTheBufferWithItsTerminatingZero)
{
    const std::string fits = "/" + std::string(253, 'd');    // 254 characters
    const std::string tooLong = "/" + std::string(254, 'd'); // 255 characters
    FakeSystemSource source;
    source.windowsDir = fits;
    source.systemDir = fits;
    EXPECT_EQ(WindowsDirectory(source), QString::fromStdString(fits));
    EXPECT_EQ(SystemDirectory(source), QString::fromStdString(fits));
    source.windowsDir = tooLong;
    source.systemDir = tooLong + "/more";
    EXPECT_EQ(WindowsDirectory(source), "");
    EXPECT_EQ(SystemDirectory(source), "");
}

TEST(Directories, FailedCallGivesTheEmptyText)
{
    FakeSystemSource source;
    source.windowsDir.reset();
    source.systemDir.reset();
    EXPECT_EQ(WindowsDirectory(source), "");
    EXPECT_EQ(SystemDirectory(source), "");
}

TEST(Directories, EightBitTextIsDecodedAndCountedInBytes)
{
    FakeSystemSource source;
    source.windowsDir = std::string("/srv/r\xC3\xA9pertoire");
    EXPECT_EQ(WindowsDirectory(source), QString::fromUtf8("/srv/r\xC3\xA9pertoire"));
    // 127 two-byte characters are 254 bytes: they fit; one more does not.
    std::string wide;
    for (int i = 0; i < 127; ++i)
        wide += "\xC3\xA9";
    source.systemDir = wide;
    EXPECT_EQ(SystemDirectory(source).size(), 127);
    source.systemDir = wide + "\xC3\xA9";
    EXPECT_EQ(SystemDirectory(source), "");
}

} // namespace
