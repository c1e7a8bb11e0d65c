#pragma once

#include <charconv>
#include <string_view>

// True when `text` is exactly a whole number in decimal that fits `Number`, as the kernel's
// tables and the drive probe's messages write them; false for anything else (empty, with
// more after the digits, too large). Only a true answer promises what `out` holds.
template <typename Number> inline bool ParseWhole(std::string_view text, Number &out)
{
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}
