#pragma once

#include <optional>
#include <string>

// A moment on the local clock, as the date and time fields show it.
struct LocalDateTime {
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to 31
    int hour = 0;  // 0 to 23
    int minute = 0;
    int second = 0;
    bool operator==(const LocalDateTime &) const = default;
};

// Numbers, dates and times in the user's regional settings. Texts are UTF-8.
class RegionalFormat
{
public:
    virtual ~RegionalFormat() = default;

    // `value` rounded to `decimals` digits after the decimal separator, digits grouped as the
    // user's settings group them.
    virtual std::string formatNumber(double value, int decimals) const = 0;
    // A number written in the user's format (group separators allowed); nothing when the text
    // is not a number.
    virtual std::optional<double> parseNumber(const std::string &text) const = 0;
    // The short date format of the user's settings.
    virtual std::string shortDate(const LocalDateTime &moment) const = 0;
    // The user's time format with seconds, and nothing of a time zone.
    virtual std::string timeWithSeconds(const LocalDateTime &moment) const = 0;
};
