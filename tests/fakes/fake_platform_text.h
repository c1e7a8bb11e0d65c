#pragma once

#include "platform_text.h"

#include <string>
#include <string_view>

// An 8-bit code page in which every byte is one character, the byte's value its code point (as
// Latin-1), so a test can tell bytes from characters: "\xE9" becomes "é", two bytes of UTF-8.
class FakePlatformText : public PlatformText
{
public:
    std::string decode(std::string_view bytes) const override
    {
        std::string text;
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x80) {
                text += c;
            } else {
                text += static_cast<char>(0xC0 | (b >> 6));
                text += static_cast<char>(0x80 | (b & 0x3F));
            }
        }
        return text;
    }
};
