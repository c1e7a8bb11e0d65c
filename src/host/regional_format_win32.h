#pragma once

#include "regional_format.h"

// Regional formats from the Win32 national-language calls, in the user's settings (their own
// changes included) or a given locale's. The 8-bit results are in the locale's ANSI code page.
class Win32RegionalFormat : public RegionalFormat
{
public:
    // A Win32 locale id; the default is the user's.
    explicit Win32RegionalFormat(unsigned long localeId = 0x0400);

    std::string formatNumber(double value, int decimals) const override;
    std::optional<double> parseNumber(const std::string &text) const override;
    std::string shortDate(const LocalDateTime &moment) const override;
    std::string timeWithSeconds(const LocalDateTime &moment) const override;

private:
    unsigned long m_locale;
    unsigned m_codePage;
};
