#pragma once

#include "platform_text.h"

// The system's 8-bit texts are in the ANSI code page (or the one given), decoded to UTF-8.
class Win32PlatformText : public PlatformText
{
public:
    explicit Win32PlatformText(unsigned codePage = 0);
    std::string decode(std::string_view bytes) const override;

private:
    unsigned m_codePage;
};
