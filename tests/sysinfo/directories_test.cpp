/*
 * Checks how WindowsDirectory and SystemDirectory turn a system call's answer into UTF-8 text.
 * Each test sets the fake source's two directories, calls both functions and compares the results;
 * a failed call and a path too long for the buffer both give the empty text.
 */
#include "directories.h"
#include "fake_platform_text.h"
#include "fake_system_source.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const FakePlatformText Text;

TEST(Directories, EachFunctionAsksItsOwnCall)
{
    FakeSystemSource source;
    EXPECT_EQ(WindowsDirectory(source, Text), "C:\\WINDOWS");
    EXPECT_EQ(SystemDirectory(source, Text), "C:\\WINDOWS\\system32");
    // One call counted on each side shows that neither function goes through the other's query.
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
    EXPECT_EQ(WindowsDirectory(source, Text), fits);
    EXPECT_EQ(SystemDirectory(source, Text), fits);
    source.windowsDir = tooLong;
    // Well past the limit, where the other path is over by a single character; neither is cut to
    // fit.
    source.systemDir = tooLong + "/more";
    EXPECT_EQ(WindowsDirectory(source, Text), "");
    EXPECT_EQ(SystemDirectory(source, Text), "");
}

TEST(Directories, FailedCallGivesTheEmptyText)
{
    FakeSystemSource source;
    // An empty optional makes the fake report a failed call.
    source.windowsDir.reset();
    source.systemDir.reset();
    EXPECT_EQ(WindowsDirectory(source, Text), "");
    EXPECT_EQ(SystemDirectory(source, Text), "");
}

TEST(Directories, EightBitTextIsCountedInBytesThenDecoded)
{
    FakeSystemSource source;
    source.windowsDir = std::string("C:\\R\xE9pertoire");
    EXPECT_EQ(WindowsDirectory(source, Text), "C:\\R\xC3\xA9pertoire");
    // 254 bytes fit, though their text takes 508 bytes of UTF-8; one byte more does not.
    source.systemDir = std::string(254, '\xE9');
    // Byte E9 becomes the two bytes C3 A9, so the limit must be applied before decoding.
    std::string decoded;
    for (int i = 0; i < 254; ++i)
        decoded += "\xC3\xA9";
    EXPECT_EQ(SystemDirectory(source, Text), decoded);
    source.systemDir = std::string(255, '\xE9');
    EXPECT_EQ(SystemDirectory(source, Text), "");
}

} // namespace
