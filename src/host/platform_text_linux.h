#pragma once

#include "platform_text.h"

// Linux names and paths are bytes, by convention UTF-8: valid UTF-8 passes unchanged, and each
// byte that cannot start or continue a valid sequence becomes U+FFFD, so a damaged name still
// shows as much as can be read.
class LinuxPlatformText : public PlatformText
{
public:
    std::string decode(std::string_view bytes) const override;
};

// The same rule as a plain function.
std::string Utf8WithReplacement(std::string_view bytes);
