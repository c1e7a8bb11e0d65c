#pragma once

#include <string>
#include <string_view>

// Texts the system hands out in its 8-bit encoding (computer name, directories, registry
// values), decoded to UTF-8 for display.
class PlatformText
{
public:
    virtual ~PlatformText() = default;
    virtual std::string decode(std::string_view bytes) const = 0;
};
