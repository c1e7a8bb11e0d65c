// The conversions the Win32 adapters make on the way to the 8-bit and UTF-16 calls.
#include "text_win32.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(Win32Text, EncodesForTheEightBitCalls)
{
    EXPECT_EQ(win32text::codePageFromUtf8("Gr\xC3\xBC\xC3\x9F"
                                          "e",
                                          1252),
              "Gr\xFC\xDF"
              "e");
    // What the code page cannot hold becomes its default character.
    EXPECT_EQ(win32text::codePageFromUtf8("\xE3\x83\x86", 1252), "?");
    EXPECT_EQ(win32text::wideFromUtf8("\xC3\xA9t\xC3\xA9"), L"\u00E9t\u00E9");
    EXPECT_EQ(win32text::utf8FromWide(L"\u00E9t\u00E9"), "\xC3\xA9t\xC3\xA9");
}

} // namespace
