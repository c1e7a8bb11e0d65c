/*
 * Parses the text of os-release, kernel release strings and /proc files without touching the file
 * system. The file parsers that search by key walk lines through ForEachLine, whose callback
 * returns false to stop, so each one chooses whether the first or the last match counts. Numbers
 * go through TakeNumber, which consumes digits from the front of a view, leaving the caller to
 * check what follows them. Bad or oversized input gives an empty optional, and sums and products
 * are kept from wrapping around.
 */
#include "proc_parsers.h"

#include <limits>

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view TrimBlanks(std::string_view s)
{
    // A carriage return is trimmed here but is no blank to IsBlank, so inside an unquoted shell
    // word it stays an ordinary character.
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Calls `each` with every line of `text`, without its line break.
template <typename F> void ForEachLine(std::string_view text, F each)
{
    while (!text.empty()) {
        // For a last line without a break `end` is npos, and substr then takes all that is left,
        // so that line is visited too.
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!each(line))
            return;
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

// Reads a run of decimal digits from the front of `s`; nothing when there is none or it does
// not fit 64 bits.
std::optional<uint64_t> TakeNumber(std::string_view &s)
{
    if (s.empty() || !IsDigit(s.front()))
        return std::nullopt;
    uint64_t n = 0;
    while (!s.empty() && IsDigit(s.front())) {
        const auto digit = static_cast<uint64_t>(s.front() - '0');
        // Tests before multiplying, so `n` never wraps: 1844674407370955161 may still take the
        // digit 5, which gives the 64-bit maximum, but not 6. On overflow `s` is left partly
        // consumed.
        if (n > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return std::nullopt;
        n = n * 10 + digit;
        s.remove_prefix(1);
    }
    return n;
}

std::optional<uint32_t> TakeNumber32(std::string_view &s)
{
    const std::optional<uint64_t> n = TakeNumber(s);
    if (!n || *n > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(*n);
}

// A value as the shell reads it: quotes removed, escapes resolved, ending at the first unquoted
// blank. Nothing when a quote is left open or the value ends in a lone backslash.
std::optional<std::string> UnquoteShellWord(std::string_view v)
{
    // Quotes switch the state without ending the word, so "a"'b'c reads as abc.
    enum class Quote { None, Single, Double } quote = Quote::None;
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        switch (quote) {
        case Quote::None:
            if (IsBlank(c))
                return out;
            if (c == '\'') {
                quote = Quote::Single;
            } else if (c == '"') {
                quote = Quote::Double;
            } else if (c == '\\') {
                // Steps onto the escaped character, which is then taken literally, even a blank or
                // a quote.
                if (++i == v.size())
                    return std::nullopt;
                out += v[i];
            } else {
                out += c;
            }
            break;
        case Quote::Single:
            if (c == '\'')
                quote = Quote::None;
            else
                out += c;
            break;
        case Quote::Double:
            if (c == '"') {
                quote = Quote::None;
            } else if (c == '\\' && i + 1 < v.size() &&
                       std::string_view("$`\"\\").find(v[i + 1]) != std::string_view::npos) {
                // Inside double quotes only these are escaped; any other backslash is literal.
                out += v[++i];
            } else {
                out += c;
            }
            break;
        }
    }
    if (quote != Quote::None)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<std::string> OsReleaseValue(std::string_view text, std::string_view key)
{
    std::optional<std::string> found;
    ForEachLine(text, [&](std::string_view line) {
        line = TrimBlanks(line);
        if (line.empty() || line.front() == '#')
            return true;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || TrimBlanks(line.substr(0, eq)) != key)
            return true;
        // A value that cannot be unquoted leaves an earlier good one in place. An empty value is
        // still a value: KEY= gives the empty text.
        if (std::optional<std::string> value = UnquoteShellWord(TrimBlanks(line.substr(eq + 1))))
            found = std::move(value);
        // Goes on to the end of the text, so that a later assignment replaces an earlier one.
        return true;
    });
    return found;
}

std::optional<KernelRelease> ParseKernelRelease(std::string_view release)
{
    KernelRelease r;
    std::optional<uint32_t> major = TakeNumber32(release);
    // TakeNumber32 has consumed the major number, so the dot must now be in front; "6" alone is
    // refused.
    if (!major || release.empty() || release.front() != '.')
        return std::nullopt;
    release.remove_prefix(1);
    std::optional<uint32_t> minor = TakeNumber32(release);
    if (!minor)
        return std::nullopt;
    r.major = *major;
    r.minor = *minor;
    if (!release.empty() && release.front() == '.') {
        release.remove_prefix(1);
        // A dot without a digit after it, as in "6.1.x", leaves the patch at 0, but a patch number
        // too large for 32 bits refuses the whole release.
        if (!release.empty() && IsDigit(release.front())) {
            std::optional<uint32_t> patch = TakeNumber32(release);
            if (!patch)
                return std::nullopt;
            r.patch = *patch;
        }
    }
    return r;
}

std::optional<uint64_t> KilobyteFieldBytes(std::string_view text, std::string_view key)
{
    std::optional<uint64_t> bytes;
    ForEachLine(text, [&](std::string_view line) {
        // The key must start the line and be followed directly by the colon, so "Cached" matches
        // neither "SwapCached:" nor a longer name that begins with it.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key ||
            line[key.size()] != ':')
            return true;
        // The first line with the key decides, whether or not it reads.
        std::string_view rest = TrimBlanks(line.substr(key.size() + 1));
        const std::optional<uint64_t> kb = TakeNumber(rest);
        // `rest` now holds what follows the digits. "1234 kB" gives 1263616 bytes; the division
        // keeps the product within 64 bits.
        if (kb && TrimBlanks(rest) == "kB" && *kb <= std::numeric_limits<uint64_t>::max() / 1024)
            bytes = *kb * 1024;
        return false;
    });
    return bytes;
}

std::optional<uint64_t> AvailableBytesFromMeminfo(std::string_view text)
{
    if (std::optional<uint64_t> available = KilobyteFieldBytes(text, "MemAvailable"))
        return available;
    // MemFree is the one part the estimate needs; Buffers and Cached count as 0 when they cannot
    // be read.
    const std::optional<uint64_t> free = KilobyteFieldBytes(text, "MemFree");
    if (!free)
        return std::nullopt;
    // Each part is below 2^64 / 1024 * 1024, so three of them cannot wrap around.
    const uint64_t buffers = KilobyteFieldBytes(text, "Buffers").value_or(0);
    const uint64_t cached = KilobyteFieldBytes(text, "Cached").value_or(0);
    uint64_t estimate = *free;
    // Adds with a ceiling: a sum that would pass the 64-bit maximum stays at it, and the MemTotal
    // limit below can still lower it.
    for (uint64_t part : {buffers, cached})
        estimate = part > std::numeric_limits<uint64_t>::max() - estimate
                       ? std::numeric_limits<uint64_t>::max()
                       : estimate + part;
    if (const std::optional<uint64_t> total = KilobyteFieldBytes(text, "MemTotal");
        total && estimate > *total)
        estimate = *total;
    return estimate;
}

std::optional<uint64_t> VmSizeBytesFromStatm(std::string_view statm, uint64_t pageBytes)
{
    // "size resident shared text lib data dt\n", all in pages. A file cut before its line
    // ends is not read, nor a first field not followed by the next.
    const size_t end = statm.find('\n');
    // The zero check also protects the division below.
    if (end == std::string_view::npos || pageBytes == 0)
        return std::nullopt;
    std::string_view line = statm.substr(0, end);
    const std::optional<uint64_t> pages = TakeNumber(line);
    // A first field of 1000 with 4096-byte pages gives 4096000 bytes; a product that would not fit
    // 64 bits gives nothing.
    if (!pages || line.empty() || line.front() != ' ' ||
        *pages > std::numeric_limits<uint64_t>::max() / pageBytes)
        return std::nullopt;
    return *pages * pageBytes;
}

std::optional<int> VirtualAddressBits(std::string_view cpuinfo)
{
    std::optional<int> bits;
    ForEachLine(cpuinfo, [&](std::string_view line) {
        constexpr std::string_view kKey = "address sizes";
        if (line.substr(0, kKey.size()) != kKey)
            return true;
        std::string_view rest = TrimBlanks(line.substr(kKey.size()));
        // Returning false ends the walk: the first line starting with the key decides, even if it
        // is malformed.
        if (rest.empty() || rest.front() != ':')
            return false;
        rest.remove_prefix(1);
        // "46 bits physical, 48 bits virtual"
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            std::string_view part = TrimBlanks(rest.substr(0, comma));
            // TakeNumber strips the digits from `part`, leaving the unit to compare. "46 bits
            // physical" fails that test and the loop moves past the comma; "48 bits virtual"
            // passes and gives 48.
            const std::optional<uint64_t> n = TakeNumber(part);
            // The range check also ensures that the value fits an int.
            if (n && *n >= 1 && *n <= 64 && TrimBlanks(part) == "bits virtual") {
                bits = static_cast<int>(*n);
                break;
            }
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
        return false;
    });
    return bits;
}

uint64_t UserAddressSpaceBytes(int virtualBits)
{
    // A width below 1 would make the shift count negative, which is undefined, so it gives 0.
    if (virtualBits < 1)
        return 0;
    // Caps the shift at 63, the largest a 64-bit value allows. A width of 39 gives 2^38 bytes, 256
    // GiB.
    if (virtualBits > 64)
        virtualBits = 64;
    return uint64_t{1} << (virtualBits - 1);
}
