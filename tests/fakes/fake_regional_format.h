/*
 * Turns numbers, dates and times into fixed text and reads numbers back, keeping no state, so the
 * same input gives the same result on each call.
 */
#pragma once

#include "regional_format.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Formats like the C locale with grouping: "1,234,567.89"; dates as "DD.MM.YYYY" and times as
// "HH:MM:SS", so a test can tell each text's source at a glance.
class FakeRegionalFormat : public RegionalFormat
{
public:
    std::string formatNumber(double value, int decimals) const override
    {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
        std::string plain = buffer;
        const std::size_t sign = plain[0] == '-' ? 1 : 0;
        std::size_t point = plain.find('.');
        // With no decimals there is no point, and grouping starts from the end of the text.
        if (point == std::string::npos)
            point = plain.size();
        // Commas go in from right to left, so positions still to be visited don't shift.
        // "1234567.89" has its point at 7: commas go in at 4, then at 1, and the loop stops.
        // Counting the sign keeps "-123" from becoming "-,123".
        for (std::size_t i = point; i > sign + 3; i -= 3)
            plain.insert(i - 3, 1, ',');
        return plain;
    }

    std::optional<double> parseNumber(const std::string &text) const override
    {
        std::string digits;
        for (char c : text)
            if (c != ',')
                digits += c;
        if (digits.empty())
            return std::nullopt;
        char *end = nullptr;
        const double value = std::strtod(digits.c_str(), &end);
        // The whole text must be used up: "1,234.5" gives 1234.5, but "12x" gives nothing.
        if (end != digits.c_str() + digits.size())
            return std::nullopt;
        return value;
    }

    std::string shortDate(const LocalDateTime &m) const override
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", m.day, m.month, m.year);
        return buffer;
    }

    std::string timeWithSeconds(const LocalDateTime &m) const override
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", m.hour, m.minute, m.second);
        return buffer;
    }
};
