/*
 * Checks that decode keeps valid UTF-8 byte for byte and puts U+FFFD, the bytes EF BF BD, in place
 * of damaged input.
 */
#include "platform_text_linux.h"

#include <gtest/gtest.h>

namespace
{

TEST(LinuxPlatformText, ValidUtf8PassesAndDamagedBytesBecomeReplacementCharacters)
{
    // A cut-off C3 gives one replacement, but ED A0 80 gives three, one per byte. Literals are
    // split where a following letter would extend the hex escape.
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"host-01", "host-01"},
        {"K\xC3\xBC"
         "che",
         "K\xC3\xBC"
         "che"},                                   // two-byte sequence
        {"\xF0\x9F\x96\xA5", "\xF0\x9F\x96\xA5"},  // four-byte sequence
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},                                     // a byte that starts nothing
        {"\xC3", "\xEF\xBF\xBD"},                  // cut short at the end
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    const LinuxPlatformText text;
    for (const auto &c : cases)
        EXPECT_EQ(text.decode(c.bytes), c.text);
}

} // namespace
