// The system's 8-bit texts decoded from their code page.
#include "platform_text_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(Win32PlatformText, DecodesEachCodePagesBytes)
{
    struct {
        unsigned codePage;
        std::string bytes;
        std::string utf8;
    } const cases[] = {
        {1252,
         "Gr\xFC\xDF"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},                                                                     // Grüße
        {1251, "\xCF\xD0\xC8", "\xD0\x9F\xD0\xA0\xD0\x98"},                        // ПРИ
        {932, "\x83\x65\x83\x58\x83\x67", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"}, // テスト
        {1252, "C:\\WINDOWS", "C:\\WINDOWS"},
        {1252, "", ""},
        {1252, std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Win32PlatformText(c.codePage).decode(c.bytes), c.utf8)
            << c.codePage << ' ' << c.bytes;
}

TEST(Win32PlatformText, TheDefaultIsTheAnsiCodePage)
{
    const std::string bytes = "\xE9t\xE9 \xC0 \xFF";
    EXPECT_EQ(Win32PlatformText().decode(bytes), Win32PlatformText(GetACP()).decode(bytes));
    // A lone lead byte at the end of a double-byte text still gives a character.
    EXPECT_FALSE(Win32PlatformText(932).decode("\x83").empty());
}

} // namespace
